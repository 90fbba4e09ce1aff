/*
 * Holds the fixed list of instrument generations and finds an entry by code, tab, option text or
 * the TYPE of a table's rows. Each entry ties a generation to its section-layout function and to a
 * decoder of one common signature. The ЗОРБЕЛ.01 and .02 decoders are wrapped to fit that
 * signature. The list is built on the first call of generations() and kept for the program's life,
 * so the pointers and references the lookups return stay valid.
 */
#include "comload/core/generations.h"

#include "comload/core/measurementtable.h"
#include "platform/dbf/table.h"

#include <algorithm>

namespace comload {

namespace {

constexpr SectionLayout kDeviations{0, kDeviationRecordSize};

// Only the basic section depends on the software version: Earlier gives 46-byte basic records,
// while individual records stay 47 bytes either way.
ImageLayout zorb03Sections(Zorb03Layout layout) {
    const std::size_t basic =
        layout == Zorb03Layout::Current ? kZorb03RecordSize : kZorb03EarlierBasicSize;
    return {3, {{{0, basic}, {0, kZorb03RecordSize}, kDeviations}}};
}
ImageLayout zorb01Sections(Zorb03Layout) {
    return {3, {{{0, kZorb01RecordSize}, {0, kZorb01RecordSize}, kDeviations}}};
}
// One section, with two unread bytes between its count and its records.
ImageLayout zorb02Sections(Zorb03Layout) {
    return {1, {{{kZorb02Reserved, kZorb02RecordSize}}}};
}

// The ЗОРБЕЛ.01 decoder needs only whether this is an append, since its records carry no time to
// compare with a reference.
DecodedImage decodeZorb01(std::span<const std::uint8_t> image, Zorb03Layout,
                          const std::optional<AppendReference>& append) {
    return flash2zorb01(image, append.has_value());
}
DecodedImage decodeZorb02(std::span<const std::uint8_t> image, Zorb03Layout,
                          const std::optional<AppendReference>& append) {
    return flash2zorb02(image, append);
}

// "ЗОРЕБЛ": the program's own spelling of the name in the download dialog (letters swapped),
// kept as users know it.
std::vector<Generation> makeGenerations() {
    // This order is the order generations() returns. Fields not set keep Generation's defaults:
    // diagram, statistics and dated are true, and the full-size preview is false. Code 5 stores
    // its rows with TYPE 2.
    return {
        {.code = 3,
         .rowType = 3,
         .option = QStringLiteral("3"),
         .name = QStringLiteral("ЗОРБЕЛ.03"),
         .shownName = QStringLiteral("ЗОРЕБЛ.03"),
         .layout = zorb03Sections,
         .decode = flash2zorb03,
         .basicTab = 1,
         .individualTab = 2,
         .hiddenFields = {}},
        {.code = 1,
         .rowType = 1,
         .option = QStringLiteral("1"),
         .name = QStringLiteral("ЗОРБЕЛ.01"),
         .shownName = QStringLiteral("ЗОРЕБЛ.01"),
         .layout = zorb01Sections,
         .decode = decodeZorb01,
         .basicTab = 3,
         .individualTab = 4,
         .diagram = false, // its records keep no impacts
         .dated = false,
         .previewAtFullSize = true,
         .hiddenFields = {column::B_135, column::V_135}},
        {.code = 5,
         .rowType = 2,
         .option = QStringLiteral("2"),
         .name = QStringLiteral("ЗОРБЕЛ.02"),
         .shownName = QStringLiteral("ЗОРЕБЛ.02"),
         .layout = zorb02Sections,
         .decode = decodeZorb02,
         .basicTab = 5,
         .individualTab = 6,
         .statistics = false,
         .hiddenFields = {}},
    };
}

template <typename Match> const Generation* findGeneration(Match match) {
    const std::vector<Generation>& all = generations();
    const auto found = std::find_if(all.begin(), all.end(), match);
    return found == all.end() ? nullptr : &*found;
}

} // namespace

const std::vector<Generation>& generations() {
    static const std::vector<Generation> all = makeGenerations();
    return all;
}

const Generation* generationOfCode(int code) {
    return findGeneration([code](const Generation& g) { return g.code == code; });
}

const Generation* generationOfTab(int tab) {
    return findGeneration(
        [tab](const Generation& g) { return g.basicTab == tab || g.individualTab == tab; });
}

const Generation* generationOfOption(const QString& option) {
    return findGeneration([&option](const Generation& g) { return g.option == option; });
}

QString generationOptions(const QString& separator, const QString& last) {
    QStringList options;
    for (const Generation& g : generations())
        options << g.option;
    // Sorting makes the usage text ascending whatever the list order (3, 1, 2): with ", " and "
    // или " it reads "1, 2 или 3".
    options.sort();
    const QString tail = options.takeLast();
    return options.isEmpty() ? tail : options.join(separator) + last + tail;
}

const Generation& appendedGeneration(int code) {
    if (const Generation* known = generationOfCode(code))
        return *known;
    // Code 5 is in the list, so this dereference always finds an entry.
    return *generationOfCode(5);
}

const Generation& generationOfTable(const platform::dbf::Table& table) {
    for (std::int64_t row = 0; row < table.rowCount(); ++row) {
        if (table.isDeleted(row))
            continue;
        const std::optional<double> type = table.number(row, column::TYPE);
        // The stored TYPE may be a row type or a generation code. TYPE 3 finds ЗОРБЕЛ.03, and both
        // 2 and 5 find ЗОРБЕЛ.02. A blank TYPE, an empty optional, matches nothing.
        if (const Generation* stored = findGeneration(
                [&type](const Generation& g) { return type == g.rowType || type == g.code; }))
            return *stored;
        // Only the first live row decides; a TYPE that matches no generation does not lead to
        // later rows being tried.
        break;
    }
    return *generationOfCode(1);
}

} // namespace comload
