#include "diskview/forms/resulttablemodel.h"

#include "diskview/core/valuetexts.h"

#include <algorithm>

namespace diskview {

ResultTableModel::ResultTableModel(const std::vector<ColumnSpec>& columns, int directionColumn,
                                   QObject* parent)
    : QAbstractTableModel(parent), columns_(columns), directionColumn_(directionColumn) {}

int ResultTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ResultTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QString ResultTableModel::text(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    return rows_[row][column];
}

QString ResultTableModel::shownText(int row, int column) const {
    const QString stored = text(row, column);
    return column == directionColumn_ ? DirectionArrow(stored) : stored;
}

QVariant ResultTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole: return shownText(index.row(), index.column());
    case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
    default: return {};
    }
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    if (role == Qt::DisplayRole)
        return columns_[section].caption;
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

void ResultTableModel::setRows(std::vector<RowTexts> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void ResultTableModel::removeRowsAt(std::vector<int> rows) {
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : rows) {
        if (row < 0 || row >= rowCount())
            continue;
        beginRemoveRows({}, row, row);
        rows_.erase(rows_.begin() + row);
        endRemoveRows();
    }
}

} // namespace diskview
