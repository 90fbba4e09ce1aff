/*
 * Tests a table layer built on Qt models and views: a text model that keeps rows of strings under
 * column titles and lets a subclass change what is displayed, removal of any set of rows with
 * views told of each one, a QTableView set up as a grid that selects whole rows and passes keys
 * and double clicks to handlers, the grid's look and column visibility, and a column layout text
 * that round-trips and tolerates damage. The helpers build numbered rows, read back the first
 * column and send mouse events to a cell's centre.
 */
#include "platform/table/columnlayout.h"
#include "platform/table/gridevents.h"
#include "platform/table/gridview.h"
#include "platform/table/texttablemodel.h"

#include <QApplication>
#include <QImage>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTableView>
#include <gtest/gtest.h>

using namespace platform::table;

namespace {

// Row r holds the text r + 1 in its first column, so after a removal the first column shows which
// of the original rows are left.
std::vector<QStringList> numberedRows(int count) {
    std::vector<QStringList> rows;
    for (int r = 0; r < count; ++r)
        rows.push_back({QString::number(r + 1), QStringLiteral("x")});
    return rows;
}

QStringList firstColumn(const TextTableModel& model) {
    QStringList texts;
    for (int r = 0; r < model.rowCount(); ++r)
        texts.append(model.text(r, 0));
    return texts;
}

// The event goes to the viewport because visualRect gives viewport coordinates. A release carries
// no held buttons, while other types carry the left button. The view must be shown and sized so
// that the cell has a rect.
void mouse(QTableView& view, QEvent::Type type, int row, int column) {
    const QPoint at = view.visualRect(view.model()->index(row, column)).center();
    QMouseEvent event(type, at, view.viewport()->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &event);
}

// Qt's order for a double click: press, release, double-click, release.
void doubleClick(QTableView& view, int row, int column) {
    mouse(view, QEvent::MouseButtonPress, row, column);
    mouse(view, QEvent::MouseButtonRelease, row, column);
    mouse(view, QEvent::MouseButtonDblClick, row, column);
    mouse(view, QEvent::MouseButtonRelease, row, column);
}

// A model that shows its stored texts in capitals, as a program shows stored codes as symbols.
class CapitalsModel : public TextTableModel {
public:
    using TextTableModel::TextTableModel;
    // Only the displayed text changes. text() still returns what was stored, so the test below
    // sees "b1" through text() and "B1" through DisplayRole.
    QString shownText(int row, int column) const override { return text(row, column).toUpper(); }
};

} // namespace

TEST(TextTableModel, RowsTakeTheWidthOfTheTitlesAndShowThroughTheSubclass) {
    CapitalsModel model(QStringList{"A", "B", "C"});
    // The titles fix the column count at 3. The short row reads as empty past its end, and the
    // fourth entry of the long row cannot be reached.
    model.setRows({{"a1"}, {"b1", "b2", "b3", "b4"}});
    ASSERT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.text(0, 2), "");
    EXPECT_EQ(model.text(1, 2), "b3");
    EXPECT_EQ(model.text(1, 3), ""); // outside the table
    EXPECT_EQ(model.text(-1, 0), "");
    EXPECT_EQ(model.data(model.index(1, 0), Qt::DisplayRole).toString(), "B1");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "B");
    EXPECT_FALSE(model.headerData(3, Qt::Horizontal, Qt::DisplayRole).isValid());
    // No alignment is reported until setAlignment is called.
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::TextAlignmentRole).isValid());
    model.setAlignment(Qt::AlignCenter);
    EXPECT_EQ(model.data(model.index(0, 0), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));

    // Only the texts are emptied. The rows and the titles stay.
    model.clearTexts();
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.text(1, 1), "");
    EXPECT_EQ(model.titles(), QStringList({"A", "B", "C"}));
}

TEST(TextTableModel, RemovesExactlyTheGivenRows) {
    struct Case {
        std::vector<int> removed;
        QStringList remaining;
    };
    // Indexes are zero-based, so {3, 4, 5} removes the texts "4", "5" and "6". In the third case
    // the repeated 2 removes only "3", and 8 and -1 fall outside the eight rows and are ignored.
    const Case cases[] = {
        {{3, 4, 5}, {"1", "2", "3", "7", "8"}},
        {{5, 1, 4, 6}, {"1", "3", "4", "8"}},                 // any order, two blocks
        {{2, 2, 8, -1}, {"1", "2", "4", "5", "6", "7", "8"}}, // repeats and rows outside
        {{}, {"1", "2", "3", "4", "5", "6", "7", "8"}},
        {{0, 1, 2, 3, 4, 5, 6, 7}, {}},
    };
    for (const Case& c : cases) {
        TextTableModel model(QStringList{"№", "T"});
        model.setRows(numberedRows(8));
        // Adds up the spans of every rowsRemoved signal, however the rows are grouped into blocks.
        // The second case must add up to 4.
        int signalled = 0;
        QObject::connect(
            &model, &QAbstractItemModel::rowsRemoved, &model,
            [&](const QModelIndex&, int first, int last) { signalled += last - first + 1; });
        model.removeRowsAt(c.removed);
        EXPECT_EQ(firstColumn(model), c.remaining);
        EXPECT_EQ(signalled, 8 - c.remaining.size()); // views learn of every removed row
    }
}

TEST(GridView, WholeRowsSelectedKeysAndDoubleClicksReachTheWindow) {
    TextTableModel model(QStringList{"A", "B", "C"});
    model.setRows(numberedRows(5));
    QTableView view;
    // An empty look leaves the grid's look settings at their defaults.
    setUpGrid(view, {}, &model);
    view.resize(400, 300);
    view.show();

    std::vector<int> keys;
    onKeyDown(view, [&](int key) { keys.push_back(key); });
    int doubleClicks = 0;
    onDoubleClick(view, [&] { ++doubleClicks; });

    // A click on one cell selects its whole row.
    doubleClick(view, 2, 1);
    // The press on row 2 already selects the whole row. The double click then reaches the handler
    // once.
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(selectedRow(view), 2);
    EXPECT_TRUE(view.selectionModel()->isRowSelected(2, {}));

    // The key reaches the handler and the grid still moves its current row.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    // Down moves the current row from 2 to 3, and Delete leaves it there. Both keys still reach
    // the handler, in order.
    QApplication::sendEvent(&view, &down);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(&view, &del);
    EXPECT_EQ(keys, (std::vector<int>{Qt::Key_Down, Qt::Key_Delete}));
    EXPECT_EQ(view.currentIndex().row(), 3);

    // Several rows at once; the current row outside the selection is no selected row.
    view.selectionModel()->select(model.index(0, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Row 3 is selected because the selection followed the current row after Down, and row 0 is
    // added to it here.
    EXPECT_EQ(selectedRows(view), (std::vector<int>{0, 3}));
    view.selectionModel()->setCurrentIndex(model.index(4, 0), QItemSelectionModel::NoUpdate);
    // When the current row is outside the selection and two rows are selected, no single selected
    // row is reported.
    EXPECT_EQ(selectedRow(view), -1);
    view.clearSelection();
    EXPECT_TRUE(selectedRows(view).empty());
}

TEST(GridView, GridLinesInTheLooksColourAndColumnsShownAsFlagged) {
    TextTableModel model(QStringList{"A", "B", "C"});
    model.setRows(numberedRows(3));
    QTableView view;
    const QColor silver(192, 192, 192);
    GridLook look;
    look.gridColour = silver;
    look.rowHeight = 21;
    look.fixedRowHeight = true;
    setUpGrid(view, look, &model);
    view.resize(400, 200);
    view.show();
    EXPECT_EQ(view.rowHeight(2), 21);

    // The line under the first row, in the middle of the first column.
    const QImage picture = view.viewport()->grab().toImage();
    const int x = view.columnWidth(0) / 2;
    // The last pixel above row 1 is where the grid line under row 0 is drawn.
    const int y = view.rowViewportPosition(1) - 1;
    EXPECT_EQ(picture.pixelColor(x, y), silver);

    // Takes one flag per column. A false flag hides that column.
    showColumns(view, {true, false, true});
    EXPECT_EQ(shownColumns(view), (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(view.isColumnHidden(1));
}

// The layout text reads back what was written; a damaged text loses only what cannot be read,
// and one longer than any grid's layout is passed over whole (it would stall the window's start).
TEST(ColumnLayoutText, ReadsBackWhatWasWrittenAndPassesOverDamage) {
    using platform::table::ColumnLayout;
    std::vector<ColumnLayout> columns(2);
    columns[0].field = "R";
    columns[0].width = 120;
    columns[0].position = 4;
    columns[0].colour = QColor("#ffcc00");
    columns[1].field = "DATE";
    columns[1].alignment = Qt::AlignRight | Qt::AlignVCenter;
    // Column 1 keeps its defaults except for the field and the alignment, so the defaults must
    // survive writing and reading too.
    const QString text = platform::table::writeLayout(columns);
    const std::vector<ColumnLayout> read = platform::table::readLayout(text);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].width, 120);
    EXPECT_EQ(read[0].position, 4);
    EXPECT_EQ(read[0].colour, QColor("#ffcc00"));
    EXPECT_EQ(read[1].alignment, Qt::AlignRight | Qt::AlignVCenter);

    // The first two added lines give no column. The "N" line keeps its field, but its width,
    // position and sort cannot be read and stay at their defaults of 0, 0 and empty.
    const std::vector<ColumnLayout> damaged = platform::table::readLayout(
        text + "=broken\n\tno field\nN\twidth=-5\tposition=x\tsort=sideways\n");
    ASSERT_EQ(damaged.size(), 3u);
    EXPECT_FALSE(damaged[2].width || damaged[2].position || !damaged[2].sort.isEmpty());
    // A text whose first line is another format's header gives no columns, even when its later
    // lines could be read.
    EXPECT_TRUE(platform::table::readLayout("another-format 1\nR\twidth=5\n").empty());

    QString huge = text;
    // QString::size counts UTF-16 units, so the loop stops just past 65536 of them. Each added
    // line has a unique field name.
    while (huge.size() <= 64 * 1024)
        huge += QStringLiteral("F%1\twidth=10\n").arg(huge.size());
    EXPECT_TRUE(platform::table::readLayout(huge).empty());
}
