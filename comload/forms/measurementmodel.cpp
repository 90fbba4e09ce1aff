#include "comload/forms/measurementmodel.h"

#include "comload/core/measurementtable.h"

namespace comload {

MeasurementModel::MeasurementModel(const platform::dbf::Table& table, int mode, QObject* parent)
    : QAbstractTableModel(parent), table_(table), mode_(mode) {}

void MeasurementModel::reload() {
    beginResetModel();
    rows_.clear();
    if (table_.isOpen()) {
        for (std::int64_t row = 0; row < table_.rowCount(); ++row) {
            if (!table_.isDeleted(row) && table_.number(row, column::MODE) == double(mode_))
                rows_.push_back(row);
        }
    }
    endResetModel();
}

int MeasurementModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int MeasurementModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || !table_.isOpen() ? 0 : static_cast<int>(table_.fields().size());
}

QVariant MeasurementModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() ||
        static_cast<std::size_t>(index.row()) >= rows_.size() || index.column() >= columnCount())
        return {};
    return table_.text(rows_[static_cast<std::size_t>(index.row())], index.column());
}

QVariant MeasurementModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    return table_.fields()[static_cast<std::size_t>(section)].name;
}

} // namespace comload
