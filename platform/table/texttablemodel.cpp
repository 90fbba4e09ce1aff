/*
 * Serves a list of titles and a vector of string rows as a flat table model. setTable sizes every
 * row to the title count, so text() can index directly once the bounds are checked. Contents
 * change through a model reset (setTable, setRows), removal signals per block of rows, or one
 * dataChanged over the whole table.
 */
#include "platform/table/texttablemodel.h"

#include <algorithm>
#include <functional>

namespace platform::table {

TextTableModel::TextTableModel(QObject* parent) : QAbstractTableModel(parent) {}

TextTableModel::TextTableModel(QStringList titles, QObject* parent)
    : QAbstractTableModel(parent), titles_(std::move(titles)) {}

int TextTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent means a child level, which this flat table does not have.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TextTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(titles_.size());
}

QString TextTableModel::text(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    // Safe to index only because setTable keeps every row exactly as wide as titles_.
    return rows_[row][column];
}

QVariant TextTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return shownText(index.row(), index.column());
    // A zero alignment_ (the default) returns nothing, so the view uses its own default.
    if (role == Qt::TextAlignmentRole && alignment_)
        return int(alignment_);
    return {};
}

QVariant TextTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    if (role == Qt::DisplayRole)
        return titles_[section];
    if (role == Qt::TextAlignmentRole && alignment_)
        return int(alignment_);
    return {};
}

void TextTableModel::setTable(QStringList titles, std::vector<QStringList> rows) {
    beginResetModel();
    titles_ = std::move(titles);
    rows_ = std::move(rows);
    for (QStringList& row : rows_)
        row.resize(titles_.size());
    endResetModel();
}

void TextTableModel::setRows(std::vector<QStringList> rows) {
    // titles_ is passed by value and so copied, which keeps it intact while setTable moves from
    // its argument.
    setTable(titles_, std::move(rows));
}

void TextTableModel::removeRowsAt(std::vector<int> rows) {
    // Example with 6 rows: {5,2,3,9,3} drops 9, then sorting descending and removing repeats gives
    // {5,3,2}, removed as block [5,5] and then block [2,3].
    std::erase_if(rows, [this](int row) { return row < 0 || row >= rowCount(); });
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // From the bottom up, one block of adjacent rows at a time.
    for (std::size_t i = 0; i < rows.size();) {
        const int last = rows[i];
        int first = last;
        for (++i; i < rows.size() && rows[i] == first - 1; ++i)
            first = rows[i];
        beginRemoveRows({}, first, last);
        rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
        endRemoveRows();
    }
}

void TextTableModel::clearTexts() {
    for (QStringList& row : rows_)
        row.fill(QString());
    // An empty table has no valid index(0,0), so no signal is sent.
    if (!rows_.empty() && !titles_.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

} // namespace platform::table
