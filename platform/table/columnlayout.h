#pragma once
// The column layout of a grid kept as text between runs, one column per line, keyed by field
// name so that a layout still applies when the grid's columns change:
//
//   grid-layout 1
//   R	width=120	position=4	sort=up	colour=#ffcc00	align=right
//   font=Arial,9,-1,5,400,0,0,0,0,0
//
// The first line names the format and its version; every other line is a field name and
// name=value properties separated by tabs. Unknown properties, malformed lines and a text of
// another format or version are passed over, never an error: a damaged setting only loses what
// cannot be read. A text longer than any grid's layout (64 KB) is passed over whole.

#include <QColor>
#include <QString>
#include <optional>
#include <vector>

namespace platform::table {

struct ColumnLayout {
    QString field;
    std::optional<int> width;
    std::optional<int> position; // the column's place in the grid, from 0
    QString sort;                // "", "up" or "down": the title's sort mark
    QColor colour;               // invalid: none
    std::optional<Qt::Alignment> alignment;
    QString font; // QFont::toString(); empty: the grid's
};

QString writeLayout(const std::vector<ColumnLayout>& columns);
std::vector<ColumnLayout> readLayout(const QString& text);

} // namespace platform::table
