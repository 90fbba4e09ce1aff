#include "comload/core/generations.h"

#include "comload/core/measurementtable.h"
#include "platform/dbf/table.h"

#include <algorithm>

namespace comload {

namespace {

constexpr SectionLayout kDeviations{0, kDeviationRecordSize};

std::vector<Generation> makeGenerations() {
    Generation zorb03;
    zorb03.code = 3;
    zorb03.rowType = 3;
    zorb03.option = QStringLiteral("3");
    zorb03.name = QStringLiteral("ЗОРБЕЛ.03");
    // The instrument's own spelling, kept as users know it.
    zorb03.shownName = QStringLiteral("ЗОРЕБЛ.03");
    zorb03.layout = [](Zorb03Layout layout) {
        const std::size_t basic =
            layout == Zorb03Layout::Current ? kZorb03RecordSize : kZorb03EarlierBasicSize;
        return ImageLayout{3, {{{0, basic}, {0, kZorb03RecordSize}, kDeviations}}};
    };
    zorb03.decode = flash2zorb03;
    zorb03.basicTab = 1;
    zorb03.individualTab = 2;

    Generation zorb01;
    zorb01.code = 1;
    zorb01.rowType = 1;
    zorb01.option = QStringLiteral("1");
    zorb01.name = QStringLiteral("ЗОРБЕЛ.01");
    zorb01.shownName = QStringLiteral("ЗОРЕБЛ.01"); // the instrument's own spelling
    zorb01.layout = [](Zorb03Layout) {
        return ImageLayout{3, {{{0, kZorb01RecordSize}, {0, kZorb01RecordSize}, kDeviations}}};
    };
    zorb01.decode = [](std::span<const std::uint8_t> image, Zorb03Layout,
                       const std::optional<AppendReference>& append) {
        return flash2zorb01(image, append.has_value());
    };
    zorb01.basicTab = 3;
    zorb01.individualTab = 4;
    zorb01.diagram = false; // its records keep no impacts
    zorb01.dated = false;
    zorb01.previewAtFullSize = true;
    zorb01.hiddenFields = {column::B_135, column::V_135};

    Generation zorb02;
    zorb02.code = 5;
    zorb02.rowType = 2;
    zorb02.option = QStringLiteral("2");
    zorb02.name = QStringLiteral("ЗОРБЕЛ.02");
    zorb02.shownName = QStringLiteral("ЗОРЕБЛ.02"); // the instrument's own spelling
    zorb02.layout = [](Zorb03Layout) {
        return ImageLayout{1, {{{kZorb02Reserved, kZorb02RecordSize}}}};
    };
    zorb02.decode = [](std::span<const std::uint8_t> image, Zorb03Layout,
                       const std::optional<AppendReference>& append) {
        return flash2zorb02(image, append);
    };
    zorb02.basicTab = 5;
    zorb02.individualTab = 6;
    zorb02.statistics = false;

    return {zorb03, zorb01, zorb02};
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
    options.sort();
    const QString tail = options.takeLast();
    return options.isEmpty() ? tail : options.join(separator) + last + tail;
}

const Generation& appendedGeneration(int code) {
    if (const Generation* known = generationOfCode(code))
        return *known;
    return *generationOfCode(5);
}

const Generation& generationOfTable(const platform::dbf::Table& table) {
    for (std::int64_t row = 0; row < table.rowCount(); ++row) {
        if (table.isDeleted(row))
            continue;
        const std::optional<double> type = table.number(row, column::TYPE);
        if (const Generation* stored = findGeneration([&type](const Generation& g) {
                return type == g.rowType || type == g.code;
            }))
            return *stored;
        break;
    }
    return *generationOfCode(1);
}

} // namespace comload
