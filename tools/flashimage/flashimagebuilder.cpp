/*
 * Turns a text description of ЗОРБЕЛ records into the bytes of a flash image. Parse reads the
 * description line by line into a Description of sections and records. It checks each record's
 * keys against the layout that the generation and section select. Build walks the section names of
 * that generation in a fixed order and writes, for each one, a two-byte count and then the
 * records, packed by the same layouts. inOrder turns a field list into byte offsets, and put
 * stores every multi-byte value low byte first.
 */
#include "tools/flashimage/flashimagebuilder.h"

#include <QStringList>

namespace flashimage {

namespace {

// One field's place in a record: its key, its first byte, and how many elements of `width` bytes
// follow one another from there.
struct Placement {
    QString key;
    int offset;
    int width; // bytes per element
    int elements;
};

// A record's fields with their offsets; size is the sum of width × elements over all of them, so
// it is the record's length in bytes.
struct RecordLayout {
    int size;
    std::vector<Placement> placements;
};

// A record from its fields in the order they are stored, each right after the one before it:
// "key" is one byte, "key:2" one field of two bytes, "key:2x15" fifteen of two bytes each.
RecordLayout inOrder(const QString& fields) {
    RecordLayout layout{0, {}};
    for (const QString& field : fields.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList keyAndSize = field.split(QLatin1Char(':'));
        const QStringList widthAndElements =
            keyAndSize.value(1, QStringLiteral("1")).split(QLatin1Char('x'));
        // A missing size reads as "1", and so does a missing count after "x": "impacts:2x15" gives
        // width 2 and 15 elements, while "dir" gives one byte.
        const int width = widthAndElements[0].toInt();
        const int elements = widthAndElements.value(1, QStringLiteral("1")).toInt();
        // Each field starts where the previous one ended, so in the current ЗОРБЕЛ.03 layout
        // "impacts" lands at 17 and its 30 bytes bring the record to 47.
        layout.placements.push_back({keyAndSize[0], layout.size, width, elements});
        layout.size += width * elements;
    }
    return layout;
}

// Generation is checked first, so generations 1 and 2 ignore both the section name and the layout
// switch. Only generation 3 tells the individual section apart, and then chooses current or
// earlier for basic. Each layout is built once, on the first call, and returned by reference.
const RecordLayout& layoutOf(const Description& d, const QString& section) {
    // ЗОРБЕЛ.03 (47 bytes; the earlier basic record, 46, has no class byte)
    static const RecordLayout current = inOrder(QStringLiteral(
        "r:2 dir kc product material v spare:2 class hardening time:1x3 date:1x3 impacts:2x15"));
    static const RecordLayout earlier = inOrder(QStringLiteral(
        "r:2 dir kc product material v spare:2 hardening time:1x3 date:1x3 impacts:2x15"));
    static const RecordLayout individual = inOrder(QStringLiteral(
        "r:2 dir kc dependency name v st:2 class spare time:1x3 date:1x3 impacts:2x15"));
    // ЗОРБЕЛ.01 (9 bytes) and ЗОРБЕЛ.02 (30)
    static const RecordLayout zorb01 =
        inOrder(QStringLiteral("r:2 dir kc article material v st spare"));
    static const RecordLayout zorb02 =
        inOrder(QStringLiteral("impacts:2x10 flags kc:2 r:2 date:1x3 time:1x2"));
    if (d.generation == 1)
        return zorb01;
    if (d.generation == 2)
        return zorb02;
    if (section == QLatin1String("individual"))
        return individual;
    return d.earlierLayout ? earlier : current;
}

// The sections a generation's image holds, in the order Build writes them; Parse accepts only
// these names.
QStringList sectionNames(int generation) {
    return generation == 2 ? QStringList{"records"} : QStringList{"basic", "individual"};
}

// Takes decimal, or hex after a lowercase "0x" prefix; anything toInt rejects gives nothing.
std::optional<int> parseNumber(const QString& text) {
    bool ok = false;
    const int value =
        text.startsWith(QLatin1String("0x")) ? text.mid(2).toInt(&ok, 16) : text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// One bad part fails the whole list, so "1,,2" fails rather than skipping the gap.
std::optional<std::vector<int>> parseList(const QString& text) {
    std::vector<int> values;
    for (const QString& part : text.split(',')) {
        const auto value = parseNumber(part.trimmed());
        if (!value)
            return std::nullopt;
        values.push_back(*value);
    }
    return values;
}

// Writes the low `width` bytes of value, least significant first: 0x1234 with width 2 stores 0x34
// and then 0x12. The caller must have sized out to hold them.
void put(QByteArray& out, int at, int width, int value) {
    for (int i = 0; i < width; ++i)
        out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace

int recordSize(const Description& description, const QString& section) {
    return layoutOf(description, section).size;
}

std::optional<Description> Parse(const QString& text, QString* error) {
    Description d;
    int lineNumber = 0;
    // lineNumber is already 1-based when this runs; `error` is written on every failure, so it
    // must point to a QString.
    const auto fail = [&](const QString& what) {
        *error = QStringLiteral("line %1: %2").arg(lineNumber).arg(what);
        return std::nullopt;
    };
    for (const QString& rawLine : text.split('\n')) {
        ++lineNumber;
        // Drops everything from "#" on and collapses whitespace, so blank and comment-only lines
        // are skipped.
        const QStringList words =
            rawLine.section('#', 0, 0).simplified().split(' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        const QString& item = words[0];
        const auto argument = [&]() {
            return words.size() > 1 ? parseNumber(words[1]) : std::nullopt;
        };
        if (item == QLatin1String("generation")) {
            const auto g = argument();
            // Requiring generation before any section keeps the layouts from changing under
            // records already checked against them.
            if (!g || *g < 1 || *g > 3 || !d.sections.empty())
                return fail("generation 1, 2 or 3 before the sections");
            d.generation = *g;
        } else if (item == QLatin1String("layout")) {
            if (words.size() != 2 || !QStringList{"current", "earlier"}.contains(words[1]))
                return fail("layout current or earlier");
            d.earlierLayout = words[1] == QLatin1String("earlier");
        } else if (item == QLatin1String("reserved")) {
            const auto values = words.size() == 2 ? parseList(words[1]) : std::nullopt;
            if (!values || values->size() != 2)
                return fail("reserved a,b");
            d.reserved = *values;
        } else if (item == QLatin1String("section")) {
            if (words.size() < 2 || !sectionNames(d.generation).contains(words[1]))
                return fail("section " + sectionNames(d.generation).join(" or "));
            Section section{words[1], {}, std::nullopt};
            // count= changes only the count Build writes, not the records it packs.
            if (words.size() == 3 && words[2].startsWith(QLatin1String("count=")))
                section.count = parseNumber(words[2].mid(6));
            else if (words.size() != 2)
                return fail("section NAME [count=N]");
            d.sections.push_back(section);
        } else if (item == QLatin1String("record")) {
            if (d.sections.empty())
                return fail("record before a section");
            // Keys are checked against the layout of the section the record belongs to, as
            // generation and layout stand at this point.
            const RecordLayout& layout = layoutOf(d, d.sections.back().name);
            Record record;
            for (int i = 1; i < words.size(); ++i) {
                const QString key = words[i].section('=', 0, 0);
                const auto values = parseList(words[i].section('=', 1));
                const auto slot = std::find_if(layout.placements.begin(), layout.placements.end(),
                                               [&](const Placement& s) { return key == s.key; });
                if (slot == layout.placements.end())
                    return fail("no field " + key + " in this layout");
                // A list may be shorter than the field's elements; Build leaves the remaining
                // elements zero.
                if (!values || values->size() > static_cast<std::size_t>(slot->elements))
                    return fail("bad value of " + key);
                record.values[key] = *values;
            }
            d.sections.back().records.push_back(record);
        } else if (item == QLatin1String("repeat")) {
            const auto n = argument();
            if (!n || *n < 0 || d.sections.empty() || d.sections.back().records.empty())
                return fail("repeat N after a record");
            auto& records = d.sections.back().records;
            // Appends n copies of the last record; 0 adds none.
            records.insert(records.end(), static_cast<std::size_t>(*n), records.back());
        } else if (item == QLatin1String("pad")) {
            const auto n = argument();
            if (!n || *n < 0)
                return fail("pad N");
            d.pad = *n;
        } else {
            return fail("unknown item " + item);
        }
    }
    return d;
}

QByteArray Build(const Description& d) {
    QByteArray image;
    const auto appendBytes = [&image](int width, int value) {
        const qsizetype at = image.size();
        image.resize(at + width);
        put(image, static_cast<int>(at), width, value);
    };
    for (const QString& name : sectionNames(d.generation)) {
        const auto section = std::find_if(d.sections.begin(), d.sections.end(),
                                          [&](const Section& s) { return s.name == name; });
        // A section the generation names but the description lacks still gets its count, 0, and no
        // records.
        const std::vector<Record> none;
        const auto& records = section != d.sections.end() ? section->records : none;
        // Example: generation 3 with two basic records and no individual section gives 2 + 2×47 +
        // 2 = 98 bytes before padding.
        const int count = section != d.sections.end() && section->count
                              ? *section->count
                              : static_cast<int>(records.size());
        appendBytes(2, count);
        if (d.generation == 2) {
            appendBytes(1, d.reserved[0]);
            appendBytes(1, d.reserved[1]);
        }
        const RecordLayout& layout = layoutOf(d, name);
        for (const Record& record : records) {
            // Starting from zeros makes every unnamed field and unused element 0; only the listed
            // values are written.
            QByteArray bytes(layout.size, '\0');
            for (const Placement& slot : layout.placements) {
                const auto found = record.values.find(slot.key);
                if (found == record.values.end())
                    continue;
                for (std::size_t i = 0; i < found->second.size(); ++i)
                    put(bytes, slot.offset + static_cast<int>(i) * slot.width, slot.width,
                        found->second[i]);
            }
            image.append(bytes);
        }
    }
    // Padding comes after all sections, as d.pad bytes of 0xFF.
    image.append(QByteArray(d.pad, '\xFF'));
    return image;
}

} // namespace flashimage
