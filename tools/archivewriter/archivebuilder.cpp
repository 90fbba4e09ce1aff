/*
 * Turns a line-based text description into an Archive, and an Archive into the bytes of an archive
 * file laid out by the layout constants. Parse reads one item per line: parseFields splits
 * name=value words and applyRecordFields copies them onto a Record. Entries and repeats attach to
 * the last record read. Build writes a zeroed header carrying the mode, then each record as
 * kRecordSize bytes through recordBytes and put32, then the trailing zero bytes.
 */
#include "tools/archivewriter/archivebuilder.h"

#include "diskview/core/archivelayout.h"

#include <QHash>
#include <QStringList>
#include <functional>

namespace diskview::sample {

namespace {

// Writes value little-endian at offset, so 0x01020304 becomes the bytes 04 03 02 01; offset + 4
// must lie within bytes.
void put32(QByteArray& bytes, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<qsizetype>(offset + i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

QByteArray recordBytes(const Record& r) {
    using namespace layout;
    QByteArray bytes(kRecordSize, '\0');
    // An erased record is all kErasedRecordMark bytes, and none of its fields or entries are
    // written.
    if (r.erased) {
        bytes.fill(static_cast<char>(kErasedRecordMark));
        return bytes;
    }
    // An explicit count is written as given even when it differs from the entries listed; without
    // one, the number of entries is written.
    const std::pair<std::size_t, std::uint32_t> fields[] = {
        {kYear, r.year},
        {kMonth, r.month},
        {kDay, r.day},
        {kHour, r.hour},
        {kMinute, r.minute},
        {kSecond, r.second},
        {kDependency, r.dependency},
        {kMaterial, r.material},
        {kProduct, r.product},
        {kHardeningType, r.hardeningType},
        {kHardeningAge, r.hardeningAge},
        {kDirection, r.direction},
        {kKsX100, r.ksX100},
        {kVariation, r.variation},
        {kAMeanX1000, r.aMean},
        {kPMeanX1000, r.pMean},
        {kRMeanX1000, r.rMean},
        {kEntryCount, r.entryCount.value_or(static_cast<std::uint32_t>(r.entries.size()))},
    };
    for (const auto& [offset, value] : fields)
        put32(bytes, offset, value);
    // At most kMaxEntries entries are written; further ones are dropped, though the default count
    // still includes them.
    for (std::size_t k = 0; k < r.entries.size() && k < kMaxEntries; ++k) {
        const std::size_t e = kFirstEntry + kEntrySize * k;
        put32(bytes, e + kEntryA, r.entries[k].a);
        put32(bytes, e + kEntryP, r.entries[k].p);
        put32(bytes, e + kEntryR, r.entries[k].r);
        bytes[static_cast<qsizetype>(e + kEntryMark)] = static_cast<char>(r.entries[k].mark);
    }
    return bytes;
}

using Fields = QHash<QString, std::uint32_t>;

std::optional<Fields> parseFields(const QStringList& words, QString* error) {
    Fields fields;
    // Word 0 is the item name. Each further word needs a non-empty name before '=', and the value
    // is read with base 0, so "12", "0x0C" and "014" all give 12; a repeated name keeps its last
    // value.
    for (qsizetype i = 1; i < words.size(); ++i) {
        const qsizetype eq = words[i].indexOf(QLatin1Char('='));
        bool ok = false;
        const std::uint32_t value = eq > 0 ? words[i].mid(eq + 1).toUInt(&ok, 0) : 0;
        if (!ok) {
            *error = QStringLiteral("bad field '%1'").arg(words[i]);
            return std::nullopt;
        }
        fields.insert(words[i].left(eq), value);
    }
    return fields;
}

// Takes the fields by value and erases each one it uses, so any name left over is unknown. "count"
// sets entryCount, which overrides the number of entries in recordBytes.
bool applyRecordFields(Record& r, Fields fields, QString* error) {
    const std::pair<const char*, std::uint32_t*> names[] = {
        {"year", &r.year},
        {"month", &r.month},
        {"day", &r.day},
        {"hour", &r.hour},
        {"minute", &r.minute},
        {"second", &r.second},
        {"dependency", &r.dependency},
        {"material", &r.material},
        {"product", &r.product},
        {"htype", &r.hardeningType},
        {"hage", &r.hardeningAge},
        {"direction", &r.direction},
        {"ks", &r.ksX100},
        {"variation", &r.variation},
        {"a", &r.aMean},
        {"p", &r.pMean},
        {"r", &r.rMean},
    };
    for (const auto& [name, target] : names) {
        if (auto it = fields.find(QLatin1String(name)); it != fields.end()) {
            *target = *it;
            fields.erase(it);
        }
    }
    if (auto it = fields.find(QStringLiteral("count")); it != fields.end()) {
        r.entryCount = *it;
        fields.erase(it);
    }
    if (!fields.isEmpty()) {
        *error = QStringLiteral("unknown field '%1'").arg(fields.begin().key());
        return false;
    }
    return true;
}

} // namespace

QByteArray Build(const Archive& archive) {
    QByteArray bytes(layout::kHeaderSize, '\0');
    put32(bytes, layout::kHeaderModeOffset, archive.headerMode);
    for (const Record& r : archive.records)
        bytes.append(recordBytes(r));
    bytes.append(QByteArray(static_cast<qsizetype>(archive.trailingBytes), '\0'));
    return bytes;
}

std::optional<Archive> Parse(const QString& description, QString* error) {
    Archive archive;
    const QStringList lines = description.split(QLatin1Char('\n'));
    QString fault;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        // Text after '#' is a comment, blank lines are skipped, and words are split on spaces
        // only.
        const QString line = lines[n].section(QLatin1Char('#'), 0, 0).trimmed();
        if (line.isEmpty())
            continue;
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString& item = words.front();
        bool ok = true;
        if (item == QLatin1String("mode") || item == QLatin1String("repeat") ||
            item == QLatin1String("pad")) {
            // Exactly one number is required, read with base 0. For repeat, that many copies of
            // the last record, entries included, are appended, so repeat 0 adds nothing.
            const std::uint32_t value = words.size() == 2 ? words[1].toUInt(&ok, 0) : (ok = false);
            if (!ok)
                fault = QStringLiteral("'%1' takes one number").arg(item);
            else if (item == QLatin1String("mode"))
                archive.headerMode = value;
            else if (item == QLatin1String("pad"))
                archive.trailingBytes = value;
            else if (archive.records.empty())
                ok = false, fault = QStringLiteral("'repeat' before any record");
            else
                archive.records.insert(archive.records.end(), value, archive.records.back());
        } else if (item == QLatin1String("erased")) {
            // Any words after "erased" are ignored.
            archive.records.emplace_back().erased = true;
        } else if (item == QLatin1String("record")) {
            const auto fields = parseFields(words, &fault);
            ok = fields && applyRecordFields(archive.records.emplace_back(), *fields, &fault);
        } else if (item == QLatin1String("entry")) {
            auto fields = parseFields(words, &fault);
            ok = fields.has_value();
            if (ok && archive.records.empty())
                ok = false, fault = QStringLiteral("'entry' before any record");
            if (ok) {
                // QHash::take gives 0 for a field that was not given, so a missing a, p, r or mark
                // is 0; mark keeps only its low 8 bits.
                Entry e{fields->take(QStringLiteral("a")), fields->take(QStringLiteral("p")),
                        fields->take(QStringLiteral("r")),
                        static_cast<std::uint8_t>(fields->take(QStringLiteral("mark")))};
                if (!fields->isEmpty())
                    ok = false,
                    fault = QStringLiteral("unknown field '%1'").arg(fields->begin().key());
                else
                    archive.records.back().entries.push_back(e);
            }
        } else {
            ok = false;
            fault = QStringLiteral("unknown item '%1'").arg(item);
        }
        // Parsing stops at the first failing line, which is reported with its 1-based number when
        // error is non-null.
        if (!ok) {
            if (error)
                *error = QStringLiteral("line %1: %2").arg(n + 1).arg(fault);
            return std::nullopt;
        }
    }
    return archive;
}

} // namespace diskview::sample
