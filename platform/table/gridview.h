#pragma once
// The set-up every grid of the programs shares: whole rows selected, no editing unless asked, grid
// lines, no row-number column, titles that stay in place, texts on one line. What differs between
// the grids (font, row height, grid colour, selection, sort marks) is a GridLook.

#include <QAbstractItemView>
#include <QColor>
#include <QFont>
#include <optional>
#include <vector>

class QTableView;

namespace platform::table {

struct GridLook {
    // Font of the cells and the titles; the view's inherited font when empty.
    std::optional<QFont> font;
    // Height of every row, 0 for the font's height plus a margin.
    int rowHeight = 0;
    // True: the user cannot change a row's height.
    bool fixedRowHeight = false;
    // Height of the title row, 0 for the style's.
    int titleHeight = 0;
    // Titles that wrap (the model's title alignment has Qt::TextWordWrap): the title row grows
    // beyond titleHeight whenever a column's width makes its title need more lines.
    bool growTitles = false;
    QAbstractItemView::SelectionMode selection = QAbstractItemView::ExtendedSelection;
    // What starts editing a cell; read-only grids keep NoEditTriggers.
    QAbstractItemView::EditTriggers editTriggers = QAbstractItemView::NoEditTriggers;
    // Colour of the grid lines, the style's when invalid.
    QColor gridColour;
    // Titles that show the sort mark of the sorted column and answer clicks.
    bool sortMarks = false;
};

// Sets up `view` over `model` (when given) with the shared settings and the look.
void setUpGrid(QTableView& view, const GridLook& look = {}, QAbstractItemModel* model = nullptr);

// The height the title row needs to show every shown column's title whole at its width.
int wrappedTitleHeight(const QTableView& view);

// The row a double click or a command acts on: the current row while it is selected, else -1.
int selectedRow(const QAbstractItemView& view);

// Every selected row, in ascending order.
std::vector<int> selectedRows(const QAbstractItemView& view);

// Posts what is being typed in the current cell's editor to the model and closes the editor, as a
// command that works on the data (save, delete) must see it. Nothing when no editor is open.
void commitOpenEditor(QAbstractItemView& view);

// Gives every shown column the width that its title and the widest of its cell texts need, at
// least `least[column]` where given, and shares what is left of the grid's width among them, so
// that every text is read whole and the columns fill the grid; when they need more than the grid's
// width, the horizontal scroll bar reaches the last ones. From then on the grid shares its width
// anew whenever it changes (the texts as measured by the call), until the user sets a column's
// width by hand; the next call measures and fits again whatever the user did.
void fitColumnsToContents(QTableView& view, const std::vector<int>& least = {});

// Hides the columns whose flag is false and shows the others.
void showColumns(QTableView& view, const std::vector<bool>& shown);
// The shown flag of each of the model's columns.
std::vector<bool> shownColumns(const QTableView& view);

} // namespace platform::table
