// The small windows opened from the main window: about box, diagram and A,P table.
#include "diskview/core/archivelayout.h"
#include "diskview/forms/programstate.h"
#include "diskview/forms/tform1.h"
#include "diskview/forms/tform3.h"
#include "diskview/forms/tform5.h"
#include "diskview/forms/tform7.h"
#include "platform/table/gridview.h"

#include <QTableView>
#include <algorithm>

namespace diskview {

namespace {

// The individual table's single values start at this column.
constexpr int kIndividualFirstValueColumn = 20;

// The number of single values the diagram draws: the row's count of entries, which a record
// holds at most kMaxEntries of (a larger count in a damaged archive would read columns that hold
// no single value).
int entryCount(const QString& text) {
    return std::clamp(text.toInt(), 0, static_cast<int>(layout::kMaxEntries));
}

} // namespace

void TForm1::N12Click() { // "О программе"
    if (Form5)
        Form5->exec();
}

void TForm1::NextGrid62DblClick() { // double click in the main table
    ImpactCount = 0;
    if (!Form7)
        return;
    Form7->setWindowTitle(QStringLiteral("A,P"));
    Form7->setCell(0, 0, QStringLiteral("Ускорение, А"));
    Form7->setCell(1, 0, QStringLiteral("Коэффициент, P"));
    for (int r = 1; r < TForm7::kRows; ++r) {
        Form7->setCell(0, r, {});
        Form7->setCell(1, r, {});
    }
    const int row = platform::table::selectedRow(*NextGrid62);
    if (row < 0)
        return;
    SelectedRow = row;
    Form7->setWindowTitle(QStringLiteral("A,P") + QStringLiteral(" - №") +
                          QString::number(SelectedRow + 1));

    const ResultTableModel& table = mainTable();
    if (table.text(SelectedRow, Column::Dependency) == QLatin1String("-")) {
        // A record without characteristic: A and P of each single-value entry.
        for (int r = 1; r < TForm7::kRows; ++r) {
            Form7->setCell(0, r, table.text(SelectedRow, Column::EntryA(r - 1)));
            Form7->setCell(1, r, table.text(SelectedRow, Column::EntryP(r - 1)));
        }
        Form7->exec();
        return;
    }
    DiagramSource = kDiagramSourceMain;
    ImpactCount = entryCount(table.text(SelectedRow, Column::EntryCount));
    if (ImpactCount > 0 && Form3)
        Form3->exec();
}

void TForm1::NextGrid61DblClick() { // double click in the individual table
    ImpactCount = 0;
    const int row = platform::table::selectedRow(*NextGrid61);
    if (row < 0)
        return;
    SelectedRow = row;
    const ResultTableModel& table = individualTable();
    int filled = 0;
    for (int c = kIndividualFirstValueColumn; c < table.columnCount(); ++c) {
        if (!table.text(SelectedRow, c).isEmpty())
            ++filled;
    }
    ImpactCount = filled;
    DiagramSource = kDiagramSourceIndividual;
    if (ImpactCount > 0 && Form3)
        Form3->exec();
}

} // namespace diskview
