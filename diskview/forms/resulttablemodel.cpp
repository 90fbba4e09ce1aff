/*
 * Builds a centred text model from column specs: the captions come from the specs, and each
 * decoded row is turned into a string list for the base text model. The direction column is mapped
 * to its arrow only when a cell is shown, so text() keeps the stored character and shownText()
 * gives what the user sees.
 */
#include "diskview/forms/resulttablemodel.h"

#include "diskview/core/valuetexts.h"

namespace diskview {

namespace {
QStringList captions(const std::vector<ColumnSpec>& columns) {
    QStringList titles;
    for (const ColumnSpec& c : columns)
        titles.append(c.caption);
    return titles;
}
} // namespace

ResultTableModel::ResultTableModel(const std::vector<ColumnSpec>& columns, int directionColumn,
                                   QObject* parent)
    : TextTableModel(captions(columns), parent), columns_(columns),
      directionColumn_(directionColumn) {
    setAlignment(Qt::AlignCenter);
}

QString ResultTableModel::shownText(int row, int column) const {
    const QString stored = text(row, column);
    // With directionColumn_ at -1 no column index matches, so every cell is shown as stored.
    return column == directionColumn_ ? DirectionArrow(stored) : stored;
}

// Each row's texts are copied into a QStringList, and the whole list is handed to the base model
// in one call.
void ResultTableModel::setRows(std::vector<RowTexts> rows) {
    std::vector<QStringList> texts;
    texts.reserve(rows.size());
    for (const RowTexts& row : rows)
        texts.emplace_back(row.begin(), row.end());
    TextTableModel::setRows(std::move(texts));
}

} // namespace diskview
