#pragma once
// A result table: the decoded rows under the table's captions, every cell centred, the direction
// column shown as the arrow its stored "Wingdings 3" character stands for.

#include "diskview/core/archivedecoder.h"
#include "diskview/core/tablelayout.h"
#include "platform/table/texttablemodel.h"

#include <vector>

namespace diskview {

class ResultTableModel : public platform::table::TextTableModel {
    Q_OBJECT
public:
    // directionColumn: the column that holds stored "Wingdings 3" characters, or -1.
    ResultTableModel(const std::vector<ColumnSpec>& columns, int directionColumn,
                     QObject* parent = nullptr);

    // The text as the table shows it (directions as arrows); text() gives the stored one.
    QString shownText(int row, int column) const override;

    const std::vector<ColumnSpec>& columns() const { return columns_; }

    void setRows(std::vector<RowTexts> rows);

private:
    const std::vector<ColumnSpec>& columns_;
    int directionColumn_;
};

} // namespace diskview
