#pragma once
// The rows of one tab of the main window: the open measurement table's rows of one method (MODE 0
// or 1), in file order or sorted in memory, with the tab's own columns (titles, alignment, number
// formats, editable fields). All six tabs read and write the one open table; a model holds only
// the row numbers it shows, their order and the look of its columns.

#include "platform/dbf/table.h"

#include <QAbstractTableModel>
#include <QColor>
#include <vector>

namespace comload {

// One grid column: the table field it shows and how.
struct TabColumn {
    int field; // position in the measurement table (comload::column)
    QString title;
    bool editable = false;
    Qt::Alignment alignment = Qt::AlignHCenter;
    bool hidden = false;
};

// The columns of tab 1..6 in display order.
const std::vector<TabColumn>& tabColumns(int tab);
// The generation and MODE of each tab: tabGeneration and tabMode of the statistics core.

// A title's sort mark; a click moves it none → up → down → up …
enum class SortMark { None, SortedUp, SortedDown };

class MeasurementModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    MeasurementModel(platform::dbf::Table& table, int tab, QObject* parent = nullptr);

    int tab() const { return tab_; }
    const std::vector<TabColumn>& columns() const { return columns_; }

    // Rereads which rows of the table belong to the tab; a sorted column stays sorted.
    void reload();
    // The table row shown at a grid row.
    std::int64_t tableRow(int row) const { return rows_.at(static_cast<std::size_t>(row)); }

    // A click on a title: the mark cycles, and the rows are ordered descending for the new mark
    // "sorted up", ascending for any other; the other columns lose their marks.
    void titleClicked(int column);
    // Sorts by a column in memory; rows with equal keys keep their file order, empty values come
    // first, numbers compare as numbers and dates by year, month and day.
    void sortBy(int column, SortMark mark);
    // No mark, file order.
    void clearSort();
    int sortColumn() const { return sortColumn_; }
    SortMark sortMark() const { return sortMark_; }

    // Background colour of a column; invalid for none.
    void setColumnColour(int column, const QColor& colour);
    QColor columnColour(int column) const { return colours_.at(static_cast<std::size_t>(column)); }
    void clearColours();
    // Font of a column's cells; empty for the grid's.
    void setColumnFont(int column, const QString& font);
    QString columnFont(int column) const { return fonts_.at(static_cast<std::size_t>(column)); }
    void setColumnAlignment(int column, Qt::Alignment alignment);
    Qt::Alignment columnAlignment(int column) const {
        return alignments_.at(static_cast<std::size_t>(column));
    }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Writes the value into the table's record; a value the field cannot hold is refused
    // (`refused` tells why) and the record stays as it was.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    void refused(const QString& reason);
    void sortChanged();

private:
    void applySort();

    platform::dbf::Table& table_;
    int tab_;
    std::vector<TabColumn> columns_;
    std::vector<std::int64_t> rows_; // table rows shown, in display order
    std::vector<QColor> colours_;
    std::vector<Qt::Alignment> alignments_;
    std::vector<QString> fonts_;
    int sortColumn_ = -1;
    SortMark sortMark_ = SortMark::None;
};

// The arrow a stored direction character stands for (б ↑, д ↗, а →, ж ↘, в ↓); any other text as it
// is.
QString directionArrow(const QString& stored);

// The text a cell shows for a field's stored value: numbers in the column's format with the
// locale's decimal separator, the direction character as its arrow.
QString displayText(const platform::dbf::Table& table, std::int64_t row, int field);

} // namespace comload
