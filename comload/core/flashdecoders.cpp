/*
 * Turns a memory image from a ЗОРБЕЛ.01, .02 or .03 instrument into measurement rows. Each
 * flash2zorb function walks the image through an ImageReader as sections, each a 16-bit record
 * count followed by fixed-size records, and turns each record into a MeasurementRow through the
 * matching row reader. An image whose counts reach past its end yields only the kDoesNotFit error.
 * With an append reference, leading records not later than the stored stamp (IsLaterRecord) are
 * skipped, and an AppendReport per section gives the number added, which appendMessage words.
 * decodeImage picks the Generation for the instrument type and hands the image to it.
 */
#include "comload/core/flashdecoders.h"

#include "comload/core/generations.h"
#include "comload/core/vocabulary.h"
#include "platform/text/numbertext.h"

#include <algorithm>

namespace comload {

namespace voc = vocabulary;

namespace {

// The first bytes of a ЗОРБЕЛ.01 and a ЗОРБЕЛ.03 record, the same in both. In an individual record
// the product byte holds the dependency's number and the material byte its name.
namespace head {
// Byte offsets inside a record: strength word at 0–1, then direction, Kc, product, material and
// variation bytes; the deviation at 7 is a word in ЗОРБЕЛ.03 and a byte in ЗОРБЕЛ.01.
constexpr std::size_t kStrength = 0, kDirection = 2, kKc = 3, kProduct = 4, kMaterial = 5,
                      kVariation = 6, kStandardDeviation = 7;
} // namespace head

// ЗОРБЕЛ.03 records. The offsets that differ between the layouts are in Offsets: the earlier basic
// record is 46 bytes long, its hardening byte at 9 and its time, date and impacts directly after
// it, so that every record of an image is read whole and none reaches into the next one.
namespace z03 {
// In the earlier basic layout byte 9 is the hardening byte, so those records take their class from
// strength instead (see classCode in flash2zorb03).
constexpr std::size_t kClassCode = 9;
constexpr int kFirstBrick = 8; // material codes from here on are bricks: no hardening
// Byte offsets from a record's start, plus the record's size used to step from one record to the
// next.
struct Offsets {
    std::size_t size, hardening, time, date, impacts;
};
constexpr Offsets kCurrent = {kZorb03RecordSize, 10, 11, 14, 17};
// Each field sits one byte before its place in the current layout.
constexpr Offsets kEarlier = {kZorb03EarlierBasicSize, 9, 10, 13, 16};
constexpr Offsets kIndividual = {kZorb03RecordSize, 10, 11, 14, 17};
} // namespace z03

namespace z02 {
// ЗОРБЕЛ.02 records start after the count word and the reserved bytes, not directly after the
// count.
constexpr std::size_t kFirstRecord = kCountSize + kZorb02Reserved;
// Ten impact words fill bytes 0–19; date day, month and year at 25–27; time hour and minute at
// 28–29, with no seconds.
constexpr std::size_t kImpacts = 0, kFlags = 20, kKc = 21, kStrength = 23, kDate = 25, kTime = 28;
constexpr int kImpactCount = 10;
constexpr std::uint16_t kImpactMask = 0x7FFF; // bit 15 is not part of the value
// The flags byte's high nibble is the dependency: 9 marks a basic record; lower values name
// individual dependency 9 − value, so 7 gives "2".
constexpr int kBasicDependency = 9;
constexpr int kDirectionCodes = 5;
} // namespace z02

const QString kDoesNotFit =
    QStringLiteral("Данные прибора повреждены: записи не помещаются в принятый образ памяти");

// A result holding only the error and no rows; callers return it before or instead of any rows
// made.
DecodedImage refused() {
    DecodedImage result;
    result.error = kDoesNotFit;
    return result;
}

class ImageReader {
public:
    explicit ImageReader(std::span<const std::uint8_t> image) : image_(image) {}
    std::size_t size() const { return image_.size(); }
    int byte(std::size_t at) const { return image_[at]; }
    // Little-endian: bytes 0x34, 0x12 give 0x1234. It reads at and at + 1 directly, so callers
    // check the range with fits first.
    int word(std::size_t at) const { return image_[at] | image_[at + 1] << 8; }
    // True when `count` records of `size` bytes from `at` lie inside the image.
    bool fits(std::size_t at, std::size_t count, std::size_t size) const {
        // Checking at first keeps image_.size() - at from wrapping below zero; count and size come
        // from a 16-bit word and small constants.
        return at <= image_.size() && count * size <= image_.size() - at;
    }
    // Day, month and year are stored in that order from `date`, and second, minute and hour from
    // `time`; the stamp lists them from year down to second.
    RecordStamp stamp(std::size_t time, std::size_t date) const {
        return {byte(date + 2), byte(date + 1), byte(date),
                byte(time + 2), byte(time + 1), byte(time)};
    }

private:
    std::span<const std::uint8_t> image_;
};

QString timeTextAt(const ImageReader& image, std::size_t at) {
    return timeText(image.byte(at + 2), image.byte(at + 1), image.byte(at));
}

QString dateTextAt(const ImageReader& image, std::size_t at) {
    return dateText(image.byte(at), image.byte(at + 1), image.byte(at + 2));
}

// Fifteen impact words ÷ 10 from `at`; a 0 leaves its field empty. Returns the non-zero count.
int readImpacts(const ImageReader& image, std::size_t at, int count, int divisor,
                std::uint16_t mask, MeasurementRow& row) {
    int stored = 0;
    for (int i = 0; i < count; ++i) {
        // The mask drops bits that are not part of the value: in ЗОРБЕЛ.02 a word 0x8000 | 1234
        // gives 1234, shown as 12.34 with divisor 100.
        const int raw = image.word(at + 2 * static_cast<std::size_t>(i)) & mask;
        // A zero word leaves its M entry unset, so the remaining impacts keep their positions and
        // only non-zero ones are counted.
        if (raw != 0) {
            row.M[static_cast<std::size_t>(i)] = raw / double(divisor);
            ++stored;
        }
    }
    return stored;
}

// Number of leading records not later than the reference (the walk stops at the first later one).
template <typename StampAt>
std::size_t skippedRecords(const QString& reference, std::size_t count, StampAt stampAt) {
    std::size_t skipped = 0;
    // Only the leading run is skipped: an older record stored after the first later one is still
    // decoded.
    while (skipped < count && !IsLaterRecord(reference, stampAt(skipped)))
        ++skipped;
    return skipped;
}

// A class code: 0 "-", 1..23 "B" and the class, past the table an empty text.
QString classFromCode(int code) {
    if (code == 0)
        return QStringLiteral("-");
    // A code past the vocabulary's table gives an empty name and so an empty class.
    const QString name = voc::ClassNameForCode(static_cast<std::size_t>(code));
    return name.isEmpty() ? QString() : "B" + name;
}

// The fields of a record's first bytes (see `head`); what depends on the generation is left out.
MeasurementRow headRow(const ImageReader& image, std::size_t at, Section section, int type) {
    using namespace head;
    MeasurementRow row;
    // Strength in tenths: a word of 253 gives 25.3; Kc in hundredths (105 gives 1.05) and
    // variation in tenths.
    row.R = image.word(at + kStrength) / 10.0;
    row.DIR = voc::DirectionSymbols(image.byte(at + kDirection));
    row.K_C = image.byte(at + kKc) / 100.0;
    row.V_135 = image.byte(at + kVariation) / 10.0;
    row.TYPE = type;
    if (section == Section::Basic) {
        row.ARTICLE = voc::ProductNames(image.byte(at + kProduct));
        row.MATERIAL = voc::MaterialNames(image.byte(at + kMaterial));
        // Basic rows get deviation 0 and mode 0; individual rows get mode 1 and leave the
        // deviation to the generation's own reader.
        row.S_T = 0.0;
        row.MODE = 0;
    } else {
        row.ARTICLE = QString::number(image.byte(at + kProduct));
        row.MATERIAL = voc::IndividualNames(image.byte(at + kMaterial));
        row.MODE = 1;
    }
    return row;
}

MeasurementRow zorb03Row(const ImageReader& image, std::size_t at, Section section,
                         const z03::Offsets& layout, bool classCode) {
    using namespace z03;
    MeasurementRow row = headRow(image, at, section, 3);
    row.TIME = timeTextAt(image, at + layout.time);
    row.DATE = dateTextAt(image, at + layout.date);
    row.COUNT = readImpacts(image, at + layout.impacts, kImpactFields, 10, 0xFFFF, row);
    if (section == Section::Basic) {
        // Material codes from kFirstBrick on get neither hardening condition nor age.
        if (image.byte(at + head::kMaterial) < kFirstBrick) {
            const int hardening = image.byte(at + layout.hardening);
            // Bit 7 marks heat treatment and the low seven bits the age: 0x9C gives heat with age
            // 28, read through AgeHeat.
            const bool heat = hardening & 0x80;
            const int age = hardening & 0x7F;
            row.COND = voc::HardeningNames(heat ? 1 : 0);
            row.AGE = heat ? voc::AgeHeat(age) : voc::AgeNormal(age);
        }
        // R and V_135 are always set by headRow, so their dereference is covered.
        row.B_135 = classCode ? classFromCode(image.byte(at + kClassCode))
                              : ClassFromStrength(*row.V_135, *row.R);
    } else {
        // Individual ЗОРБЕЛ.03 records carry the deviation as a word in hundredths.
        row.S_T = image.word(at + head::kStandardDeviation) / 100.0;
        row.B_135 = classFromCode(image.byte(at + kClassCode));
    }
    return row;
}

// A ЗОРБЕЛ.01 record is its first bytes only; an individual one's deviation is a single byte.
MeasurementRow zorb01Row(const ImageReader& image, std::size_t at, Section section) {
    MeasurementRow row = headRow(image, at, section, 1);
    if (section == Section::Individual)
        row.S_T = image.byte(at + head::kStandardDeviation) / 100.0;
    return row;
}

MeasurementRow zorb02Row(const ImageReader& image, std::size_t at) {
    using namespace z02;
    MeasurementRow row;
    row.COUNT = readImpacts(image, at + kImpacts, kImpactCount, 100, kImpactMask, row);
    const int flags = image.byte(at + kFlags);
    const int direction = flags & 0x0F;
    // Example: flags 0x72 give direction 2 and dependency 7, so the row is individual dependency
    // "2".
    const int dependency = flags >> 4;
    if (direction < kDirectionCodes)
        row.DIR = voc::DirectionSymbols(direction);
    if (dependency == kBasicDependency) {
        row.ARTICLE = QStringLiteral("Basic");
        row.MODE = 0;
    } else {
        // A dependency above 9 leaves ARTICLE empty while still marking the row individual.
        if (dependency < kBasicDependency)
            row.ARTICLE = QString::number(kBasicDependency - dependency);
        row.MODE = 1;
    }
    // Kc and strength are hundredths here, unlike the tenths of ЗОРБЕЛ.03 strength.
    row.K_C = image.word(at + kKc) / 100.0;
    row.R = image.word(at + kStrength) / 100.0;
    row.DATE = dateTextAt(image, at + kDate);
    row.TIME = timeText(image.byte(at + kTime), image.byte(at + kTime + 1), std::nullopt);
    row.TYPE = 2;
    return row;
}

int twoDigits(const QString& text, int position) {
    bool ok = false;
    // Positions count from 1; a pair that is not a number reads as 0.
    const int value = text.mid(position - 1, 2).toInt(&ok);
    return ok ? value : 0;
}

QString twoDigitText(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QChar('0'));
}

} // namespace

bool IsLaterRecord(const QString& reference, const RecordStamp& record) {
    // Two-digit fields at 1-based positions: day 1, month 4, year 9 (the last two of a four-digit
    // year after "dd.mm."), hour 11, minute 14, second 17.
    const int stored[] = {twoDigits(reference, 9),  twoDigits(reference, 4),
                          twoDigits(reference, 1),  twoDigits(reference, 11),
                          twoDigits(reference, 14), twoDigits(reference, 17)};
    const int found[] = {record.year, record.month,  record.day,
                         record.hour, record.minute, record.second.value_or(0)};
    // Fields compare from year down and the first difference decides; with no stored seconds only
    // five are compared, so a record from the reference's minute counts as not later and is
    // skipped.
    const int parts = record.second ? 6 : 5;
    for (int i = 0; i < parts; ++i) {
        if (found[i] != stored[i])
            return found[i] > stored[i];
    }
    return false;
}

QString ClassFromStrength(double V, double R) {
    // Example: V 13.5 and R 30 give x = (1 − 0.2214) × 30 ≈ 23.36.
    const double x = (1 - 1.64 * V / 100) * R;
    // A small tolerance keeps a strength exactly on a class value (20 MPa with V 0) in that class.
    constexpr double kTolerance = 1e-9;
    const auto values = voc::ClassValues();
    if (x + kTolerance < values.front())
        return QStringLiteral("-");
    double chosen = values.front();
    // The last class value in ClassValues' order not above x is kept; below the first value the
    // class is "-".
    for (const double value : values) {
        if (value <= x + kTolerance)
            chosen = value;
    }
    return "B" + platform::text::formatGeneral(chosen);
}

QString timeText(int hour, int minute, std::optional<int> second) {
    // Out-of-range parts become 0: hour 25 is shown as "00".
    const auto part = [](int value, int limit) { return twoDigitText(value > limit ? 0 : value); };
    QString text = part(hour, 23) + ':' + part(minute, 59);
    if (second)
        text += ':' + part(*second, 59);
    return text;
}

QString dateText(int day, int month, int year) {
    const auto part = [](int value, int limit) {
        // A zero or out-of-range day or month becomes 01: day 0, month 13, year 24 give
        // "01.01.2024".
        return twoDigitText(value == 0 || value > limit ? 1 : value);
    };
    return part(day, 31) + '.' + part(month, 12) + '.' + QString::number(2000 + year);
}

QString appendMessage(const AppendReport& report) {
    return (report.section == Section::Basic
                ? QStringLiteral("Добавлено записей в базовый метод: ")
                : QStringLiteral("Добавлено записей в индивидуальный метод: ")) +
           QString::number(report.added);
}

DecodedImage flash2zorb03(std::span<const std::uint8_t> bytes, Zorb03Layout layout,
                          const std::optional<AppendReference>& append) {
    const ImageReader image(bytes);
    // The layout choice changes only the basic section; individual records keep one layout.
    const z03::Offsets& basic = layout == Zorb03Layout::Current ? z03::kCurrent : z03::kEarlier;
    struct Part {
        Section section;
        const z03::Offsets& offsets;
        std::size_t countAt = 0, count = 0;
    };
    Part parts[] = {{Section::Basic, basic}, {Section::Individual, z03::kIndividual}};
    // Both sections must fit before any row is made.
    std::size_t at = 0;
    for (Part& part : parts) {
        if (!image.fits(at, 1, kCountSize))
            return refused();
        part.countAt = at;
        part.count = static_cast<std::size_t>(image.word(at));
        at += kCountSize;
        if (!image.fits(at, part.count, part.offsets.size))
            return refused();
        at += part.count * part.offsets.size;
    }

    DecodedImage result;
    for (const Part& part : parts) {
        const std::size_t first = part.countAt + kCountSize;
        const auto recordAt = [&](std::size_t i) { return first + i * part.offsets.size; };
        std::size_t skipped = 0;
        if (append) {
            const QString& reference =
                part.section == Section::Basic ? append->basic : append->individual;
            skipped = skippedRecords(reference, part.count, [&](std::size_t i) {
                return image.stamp(recordAt(i) + part.offsets.time,
                                   recordAt(i) + part.offsets.date);
            });
        }
        for (std::size_t i = skipped; i < part.count; ++i) {
            // Individual records always carry a class byte; basic ones only in the current layout.
            const bool classCode =
                part.section == Section::Individual || layout == Zorb03Layout::Current;
            MeasurementRow row =
                zorb03Row(image, recordAt(i), part.section, part.offsets, classCode);
            // N keeps the record's place in the image: when three are skipped the first row added
            // has N 4.
            row.N = static_cast<double>(i + 1);
            result.rows.push_back(std::move(row));
        }
        // A section with nothing new still gets a report of 0 added.
        if (append)
            result.reports.push_back({part.section, static_cast<int>(part.count - skipped)});
    }
    return result;
}

// Here append is a plain flag: nothing is skipped and every record of a non-empty section is
// reported as added.
DecodedImage flash2zorb01(std::span<const std::uint8_t> bytes, bool append) {
    const ImageReader image(bytes);
    std::size_t at = 0;
    DecodedImage result;
    for (const Section section : {Section::Basic, Section::Individual}) {
        // Each section is checked just before its rows, so basic rows may already exist when the
        // individual check fails; refused() drops them.
        if (!image.fits(at, 1, kCountSize))
            return refused();
        const auto count = static_cast<std::size_t>(image.word(at));
        at += kCountSize;
        if (!image.fits(at, count, kZorb01RecordSize))
            return refused();
        for (std::size_t i = 0; i < count; ++i) {
            MeasurementRow row = zorb01Row(image, at + i * kZorb01RecordSize, section);
            row.N = static_cast<double>(i + 1);
            result.rows.push_back(std::move(row));
        }
        at += count * kZorb01RecordSize;
        if (append && count != 0)
            result.reports.push_back({section, static_cast<int>(count)});
    }
    return result;
}

DecodedImage flash2zorb02(std::span<const std::uint8_t> bytes,
                          const std::optional<AppendReference>& append) {
    using namespace z02;
    const ImageReader image(bytes);
    if (!image.fits(0, 1, kCountSize))
        return refused();
    const auto count = static_cast<std::size_t>(image.word(0));
    // With a count of 0 the image needs only its count word, even if it ends before kFirstRecord.
    if (count != 0 && !image.fits(kFirstRecord, count, kZorb02RecordSize))
        return refused();
    const auto recordAt = [](std::size_t i) { return kFirstRecord + i * kZorb02RecordSize; };
    std::size_t skipped = 0;
    if (append) {
        // Both methods share one section in time order: the newest stored row of either method
        // is the reference, so that individual rows are not added twice.
        skipped = skippedRecords(append->any, count, [&](std::size_t i) {
            // Unlike ЗОРБЕЛ.03, the hour comes before the minute, and there are no seconds.
            const std::size_t date = recordAt(i) + kDate, time = recordAt(i) + kTime;
            return RecordStamp{image.byte(date + 2), image.byte(date + 1), image.byte(date),
                               image.byte(time),     image.byte(time + 1), std::nullopt};
        });
    }
    DecodedImage result;
    for (std::size_t i = skipped; i < count; ++i) {
        MeasurementRow row = zorb02Row(image, recordAt(i));
        row.N = static_cast<double>(i + 1);
        result.rows.push_back(std::move(row));
    }
    if (append)
        result.reports.push_back({Section::Basic, static_cast<int>(count - skipped)});
    return result;
}

DecodedImage decodeImage(std::span<const std::uint8_t> image, int instrumentType,
                         Zorb03Layout layout, const std::optional<AppendReference>& append) {
    // In append mode the generation comes by reference and so is always present; otherwise
    // generationOfCode may find none, and a default result with no rows is returned.
    const Generation* generation =
        append ? &appendedGeneration(instrumentType) : generationOfCode(instrumentType);
    return generation ? generation->decode(image, layout, append) : DecodedImage{};
}

} // namespace comload
