/*
 * Settles the tab for a command run without a window. checkTabOption checks the raw --tab text
 * first; commandTab then takes that tab, or the first tab shown for the table, and refuses a table
 * with no shown tabs or a tab not among them.
 */
#include "comload/session/commandtab.h"

#include "comload/core/strengthstats.h"

#include <algorithm>

namespace comload {

CommandTab commandTab(const platform::dbf::Table& table, const QString& given) {
    const std::vector<int> tabs = shownTabs(table);
    if (tabs.empty())
        return {0, QStringLiteral("В таблице нет измерений")};
    const int tab = given.isEmpty() ? tabs.front() : given.toInt();
    if (std::find(tabs.begin(), tabs.end(), tab) == tabs.end())
        return {tab, QStringLiteral("Вкладка %1 не показана для этой таблицы").arg(tab)};
    return {tab, {}};
}

QString checkTabOption(const QString& given) {
    bool ok = false;
    const int tab = given.toInt(&ok);
    // An empty value means --tab was not given and passes. "0", "7" or "x" are refused.
    if (!given.isEmpty() && (!ok || tab < 1 || tab > 6))
        return QStringLiteral("--tab: номер вкладки от 1 до 6");
    return {};
}

} // namespace comload
