#pragma once
// The rows of one method (MODE 0 or 1) of the open measurement table, every field a column:
// the plain view of a tab until the tabs get their own columns.

#include "platform/dbf/table.h"

#include <QAbstractTableModel>
#include <vector>

namespace comload {

class MeasurementModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    MeasurementModel(const platform::dbf::Table& table, int mode, QObject* parent = nullptr);

    // Rereads which rows of the table belong to the mode.
    void reload();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const platform::dbf::Table& table_;
    int mode_;
    std::vector<std::int64_t> rows_; // table rows of this mode, in file order
};

} // namespace comload
