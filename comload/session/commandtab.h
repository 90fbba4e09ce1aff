#pragma once
// The tab a command works on without a window (--stats, --export): the one given with --tab, else
// the first the main window would show for the table.

#include "platform/dbf/table.h"

#include <QString>

namespace comload {

struct CommandTab {
    int tab = 0;
    QString refusal; // "В таблице нет измерений", a tab not shown; empty when the tab is found
    bool ok() const { return refusal.isEmpty(); }
};
// `given`: "1".."6" (checked by checkTabOption), or empty.
CommandTab commandTab(const platform::dbf::Table& table, const QString& given);

// The usage fault of a --tab value, or an empty text.
QString checkTabOption(const QString& given);

} // namespace comload
