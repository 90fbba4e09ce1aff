#pragma once
// Column widths that keep the values of the main window's grids readable: a date, a time, a number
// or a class is never cut, whatever the screen (1024 × 768 included). Each shown column would take
// the width of its widest value and of the longest word of its title (titles wrap onto more
// lines); what the grid has beyond that is shared. When the grid is narrower, the columns give way
// in turn: first the free text (material, product, comment) down to its title's need, then the
// titles' longest words down to the values' need (a cut title or text is whole in its tooltip),
// and only then does the grid scroll sideways.

#include <vector>

class QTableView;

namespace comload {

struct ColumnNeed {
    int whole = 0;   // every value and the title's longest word whole
    int reduced = 0; // free text: its title's need; any other column: `whole`
    int least = 0;   // its values' need (free text: `reduced`, or less when its title is long)
};

// The needs' widths with the rest of `available` in equal shares ("Выровнять столбцы").
std::vector<int> sharedWidths(const std::vector<ColumnNeed>& needs, int available);
// `current` widths scaled to fill `available` in proportion, then each column too narrow for its
// values widened at the expense of those wider than theirs (a saved layout, a new window size).
std::vector<int> keptWidths(const std::vector<ColumnNeed>& needs, const std::vector<int>& current,
                            int available);

// The needs of the grid's shown columns, in order; `freeText[c]` marks a column of free text.
std::vector<ColumnNeed> columnNeeds(const QTableView& grid, const std::vector<bool>& freeText);

void shareColumnWidths(QTableView& grid, const std::vector<bool>& freeText);
void keepValuesWhole(QTableView& grid, const std::vector<bool>& freeText);

} // namespace comload
