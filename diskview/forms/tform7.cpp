/*
 * Sets up a fixed-size dialog holding one read-only table of kColumns by kRows cells, with every
 * cell given an item up front so that cell() and setCell() always find one, and row 0 styled as
 * the title row. Callers name the column first while QTableWidget takes the row first, so both
 * accessors swap the order. Form7 points at the live instance and is cleared only by that
 * instance's destructor.
 */
#include "diskview/forms/tform7.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace diskview {

TForm7* Form7 = nullptr;

namespace {
constexpr int kClientWidth = 186;
constexpr int kClientHeight = 405;
constexpr int kColumnWidth = 90;
constexpr int kRowHeight = 24;
} // namespace

TForm7::TForm7(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(kClientWidth, kClientHeight);
    // Tahoma, or where it is missing a font of similar width, so that the titles fit their
    // 90-pixel columns.
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans")});
    font.setPixelSize(11);
    setFont(font);

    StringGrid1 = new QTableWidget(kRows, kColumns, this);
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setShowGrid(true);
    StringGrid1->setTextElideMode(Qt::ElideNone);
    StringGrid1->setWordWrap(false);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int c = 0; c < kColumns; ++c)
        StringGrid1->setColumnWidth(c, kColumnWidth);
    for (int r = 0; r < kRows; ++r)
        StringGrid1->setRowHeight(r, kRowHeight);
    const QBrush fixedRow = palette().button();
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            // Without an item here, item() would return null and setCell() would drop its text for
            // this cell.
            auto* item = new QTableWidgetItem;
            if (r == 0) {
                // The fixed title row: the colour of a button, not selectable.
                item->setBackground(fixedRow);
                // Leaving out ItemIsSelectable keeps the selection, and so the current cell, off
                // the title row.
                item->setFlags(Qt::ItemIsEnabled);
            }
            StringGrid1->setItem(r, c, item);
        }
    }
    StringGrid1->setCurrentCell(1, 0); // the first cell under the title row
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(StringGrid1);

    Form7 = this;
}

TForm7::~TForm7() {
    if (Form7 == this)
        Form7 = nullptr;
}

QString TForm7::cell(int column, int row) const {
    // Row first for Qt; a cell outside the grid has no item and gives an empty string.
    const QTableWidgetItem* item = StringGrid1->item(row, column);
    return item ? item->text() : QString();
}

void TForm7::setCell(int column, int row, const QString& text) {
    // Outside the grid the text is dropped without a word.
    if (QTableWidgetItem* item = StringGrid1->item(row, column))
        item->setText(text);
}

} // namespace diskview
