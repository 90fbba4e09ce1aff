/*
 * Turns each archive record into a row of display texts: dates and clock fields, code texts from
 * the ValueTexts helpers, thousandths written as decimals with the locale's separator, and a
 * concrete class worked out from mean strength and variation. DecodeArchive walks the records in
 * order until the record count runs out or an erased mark appears. Along the way it records the
 * header mode and sets the two column-visibility flags, each of which ends up holding the decision
 * of the last record that set it.
 */
#include "diskview/core/archivedecoder.h"

#include "diskview/core/valuetexts.h"
#include "platform/text/numbertext.h"

#include <algorithm>
#include <charconv>

namespace diskview {

using platform::text::formatFixed;
using platform::text::twoDigits;

namespace {

// Upper bounds (inclusive) of the class intervals and the ValueTexts index of each class.
struct ClassInterval {
    double upTo;
    std::size_t text;
};
// Intervals are scanned in order, so a value falls into the first bound it does not exceed. For
// example, 7500 gives index 42 and 7500.5 gives index 43.
constexpr double kLowestClassBound = 3500;
constexpr ClassInterval kClassIntervals[] = {
    {5000, 41},  {7500, 42},  {10000, 43}, {12500, 44}, {15000, 45}, {20000, 46}, {22500, 47},
    {25000, 48}, {27500, 49}, {30000, 50}, {35000, 51}, {40000, 52}, {45000, 53}, {50000, 54},
    {55000, 55}, {60000, 56}, {65000, 57}, {70000, 58}, {75000, 59},
};
constexpr std::size_t kBelowLowestClass = 40;

// Two digits when within the limit, else "00".
QString clockField(std::uint32_t value, std::uint32_t limit) {
    // For example, hour 24 gives "00", while minute 59 stays "59".
    return value <= limit ? twoDigits(value) : QStringLiteral("00");
}

// value / 1000 as formatGeneral writes it, reckoned in whole numbers: an archive is decoded into
// some sixty such texts a record, and going through a double and Qt's number texts took a fifth of
// the time of a report.
QString thousandths(std::uint32_t value, const QString& separator) {
    char digits[16]; // "4294967.295" at most
    // Ten characters are enough for the whole part, since the largest quotient, 4294967, has seven
    // digits; with the four fraction characters the text fits in 16.
    char* end = std::to_chars(digits, digits + 10, value / 1000).ptr;
    const qsizetype point = end - digits;
    if (const std::uint32_t rest = value % 1000) {
        *end++ = '.';
        *end++ = char('0' + rest / 100);
        *end++ = char('0' + rest / 10 % 10);
        *end++ = char('0' + rest % 10);
        // Trailing zeros of the fraction are dropped; rest is nonzero, so at least one digit
        // remains. For example, 12340 gives "12.34", 5007 gives "5.007" and 3000 gives "3".
        while (end[-1] == '0')
            --end;
    }
    QString text = QString::fromLatin1(digits, end - digits);
    // The point sits at index point only when the text is longer than the whole part, and it is
    // replaced by the separator, giving "12,34" in a comma locale.
    if (point < text.size() && separator != QLatin1String("."))
        text.replace(point, 1, separator);
    return text;
}

bool isBrick(std::uint32_t material) {
    return material == layout::kSilicateBrick || material == layout::kCeramicBrick;
}

} // namespace

double ClassValue(std::uint32_t meanStrengthX1000, std::uint32_t variation) {
    const double e = meanStrengthX1000;
    const double f = variation;
    // This equals e − 0.00164·e·f + 0.5, since f is in 0.1 %. For example, e 30000 and f 100 give
    // 25080.5, which falls into the interval with index 49.
    return (e * 100000.0 - e * f * 164.0 + 50000.0) / 100000.0;
}

QString ConcreteClassText(double classValue) {
    if (classValue < kLowestClassBound)
        return ValueTexts()[kBelowLowestClass];
    for (const ClassInterval& interval : kClassIntervals) {
        if (classValue <= interval.upTo)
            return ValueTexts()[interval.text];
    }
    // Values above 75000 pass every interval and give an empty text.
    return {};
}

QString FormatRecordDate(const ArchiveBuffer& buffer, std::size_t q) {
    return twoDigits(buffer.ArchiveDWord(q + layout::kDay)) + QLatin1Char('.') +
           twoDigits(buffer.ArchiveDWord(q + layout::kMonth)) + QLatin1Char('.') +
           QString::number(buffer.ArchiveDWord(q + layout::kYear));
}

QString FormatRecordTime(const ArchiveBuffer& buffer, std::size_t q) {
    // Each clock field out of its range is shown as "00" rather than as an impossible time.
    return clockField(buffer.ArchiveDWord(q + layout::kHour), 23) + QLatin1Char(':') +
           clockField(buffer.ArchiveDWord(q + layout::kMinute), 59) + QLatin1Char(':') +
           clockField(buffer.ArchiveDWord(q + layout::kSecond), 59);
}

DecodedArchive DecodeArchive(const ArchiveBuffer& buffer) {
    DecodedArchive archive;
    archive.headerMode = buffer.HeaderMode();
    // Any mode value other than kFullMode decodes as the short form.
    const bool fullMode = archive.headerMode == layout::kFullMode;
    const std::size_t count = buffer.RecordCount();
    archive.rows.reserve(count);
    const QString separator = platform::text::decimalSeparator();
    const auto thousandthsAt = [&](std::size_t q, std::size_t offset) {
        return thousandths(buffer.ArchiveDWord(q + offset), separator);
    };

    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t q = ArchiveBuffer::RecordOffset(i);
        // An erased record ends decoding, so no record after it is shown.
        if (buffer.Byte(q) == layout::kErasedRecordMark)
            break;
        const auto field = [&](std::size_t offset) { return buffer.ArchiveDWord(q + offset); };
        const std::uint32_t d = field(layout::kDependency);
        const std::uint32_t m = field(layout::kMaterial);
        const std::uint32_t n = field(layout::kEntryCount);

        RowTexts& row = archive.rows.emplace_back();
        row[Column::Number] = QString::number(i + 1);
        row[Column::Date] = FormatRecordDate(buffer, q);
        row[Column::Time] = FormatRecordTime(buffer, q);
        row[Column::Dependency] = DependencyText(d);
        // In short mode, material is shown only for dependencies 1 to 9.
        if ((d >= 1 && d <= 9) || fullMode)
            row[Column::Material] = MaterialText(m);
        row[Column::Product] = ProductText(field(layout::kProduct));
        // Hardening texts are filled only in full mode, only for dependency 0 or
        // kNoCharacteristic, and never for brick.
        if (fullMode && (d == 0 || d == layout::kNoCharacteristic) && !isBrick(m)) {
            const std::uint32_t type = field(layout::kHardeningType);
            row[Column::HardeningType] = HardeningTypeText(type);
            row[Column::HardeningConditions] =
                HardeningConditionsText(type, field(layout::kHardeningAge));
        }
        // This flag is set on every decoded record, so it stays empty only when no record is
        // decoded.
        archive.showHardening = fullMode;
        row[Column::Direction] = DirectionText(field(layout::kDirection));
        row[Column::Ks] = formatFixed(field(layout::kKsX100) / 100.0, 3, 2);
        // A record of A and P values only gets no mean strength.
        if (d != layout::kNoCharacteristic)
            row[Column::MeanStrength] = thousandthsAt(q, layout::kRMeanX1000);

        if (!isBrick(m)) {
            // For a non-brick record, the flag takes this record's outcome, so the last non-brick
            // record decides whether column 11 is shown.
            const bool classWorkedOut = fullMode && m < 10 && d < layout::kNoCharacteristic;
            if (classWorkedOut)
                row[Column::ConcreteClass] = ConcreteClassText(
                    ClassValue(field(layout::kRMeanX1000), field(layout::kVariation)));
            archive.showConcreteClass = classWorkedOut;
        }

        row[Column::EntryCount] = QString::number(n);
        row[Column::MeanA] = thousandthsAt(q, layout::kAMeanX1000);
        row[Column::MeanP] = thousandthsAt(q, layout::kPMeanX1000);
        // The count is capped at 15 so entry offsets stay inside the 316-byte record (72 + 15·16 =
        // 312). For example, a count of 20 decodes 15 entries while EntryCount still shows 20.
        const int entries = static_cast<int>(std::min<std::uint32_t>(n, layout::kMaxEntries));
        for (int k = 0; k < entries; ++k) {
            // Entry k starts at 72 + 16k; for example, entry 2 starts at 104 and its R is at 112.
            const std::size_t e = layout::kFirstEntry + layout::kEntrySize * k;
            row[Column::EntryStrength(k)] = thousandthsAt(q, e + layout::kEntryR);
            // The mark is a single byte, written as a decimal number.
            row[Column::EntryMark(k)] = QString::number(buffer.Byte(q + e + layout::kEntryMark));
            row[Column::EntryA(k)] = thousandthsAt(q, e + layout::kEntryA);
            row[Column::EntryP(k)] = thousandthsAt(q, e + layout::kEntryP);
        }
    }
    return archive;
}

} // namespace diskview
