#pragma once
// A result table as a model over the decoded rows: the view paints only what is visible, so the
// largest archive loads and scrolls at once.

#include "diskview/core/archivedecoder.h"
#include "diskview/core/tablelayout.h"

#include <QAbstractTableModel>
#include <vector>

namespace diskview {

class ResultTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // directionColumn: the column that holds stored "Wingdings 3" characters, or -1.
    ResultTableModel(const std::vector<ColumnSpec>& columns, int directionColumn,
                     QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The stored text of a cell (the direction column holds the symbol-font character).
    QString text(int row, int column) const;
    // The text as the table shows it (directions as arrows).
    QString shownText(int row, int column) const;

    const std::vector<ColumnSpec>& columns() const { return columns_; }

    void setRows(std::vector<RowTexts> rows);
    // Removes the given rows, whatever their order; the others keep their texts.
    void removeRowsAt(std::vector<int> rows);

private:
    const std::vector<ColumnSpec>& columns_;
    int directionColumn_;
    std::vector<RowTexts> rows_;
};

} // namespace diskview
