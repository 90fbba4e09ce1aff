#pragma once
// The rows of one tab of the main window: the open measurement table's rows of one method (MODE 0
// or 1), in the table's order, with the tab's own columns (titles, alignment, number formats,
// editable fields). All six tabs read and write the one open table and share its order; a model
// holds only the row numbers it shows and the look of its columns.

#include "comload/core/tableorder.h"
#include "platform/dbf/table.h"

#include <QAbstractTableModel>
#include <QColor>
#include <functional>
#include <map>
#include <utility>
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

// A title's sort mark; a click moves it none → up → down → up … The mark "sorted up" orders the
// rows descending.
enum class SortMark { None, SortedUp, SortedDown };

// The open table's one order, shared by its tabs: a sort chosen on one tab orders the others by
// the same field. The main window clears it when the table closes.
class TableOrder final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    const TableSort& sort() const { return sort_; }
    void setSort(const TableSort& sort);

signals:
    void changed();

private:
    TableSort sort_;
};

class MeasurementModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    MeasurementModel(platform::dbf::Table& table, TableOrder& order, int tab,
                     QObject* parent = nullptr);

    int tab() const { return tab_; }
    const std::vector<TabColumn>& columns() const { return columns_; }

    // Rereads which rows of the table belong to the tab, in the table's order.
    void reload();
    // The table row shown at a grid row.
    std::int64_t tableRow(int row) const { return rows_.at(static_cast<std::size_t>(row)); }

    // A click on a title: the mark cycles, and the table is ordered by the column's field,
    // descending for the new mark "sorted up", ascending for any other.
    void titleClicked(int column);
    // Orders the table by a column's field (every tab follows); SortMark::None is file order.
    void sortBy(int column, SortMark mark);
    void clearSort() { order_.setSort({}); }
    // The column showing the table's sort field (-1 when none does) and its mark.
    int sortColumn() const;
    SortMark sortMark() const;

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
    // Hands a typed value to the writer; a value the field cannot hold is refused (`refused`
    // tells why) and the record stays as it was. Until written() the cell shows the typed value.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // Where typed values go: the window writes them off its thread, one after another, and calls
    // written() once each is done with. Without a writer no cell takes typing.
    using Writer = std::function<void(std::int64_t row, int field,
                                      const platform::dbf::Value& value, const QString& title)>;
    void setWriter(Writer writer) { writer_ = std::move(writer); }
    // Whether the editable columns take typing now: not for a read-only table, nor while a change
    // that moves rows is written.
    void setEditable(bool editable) { editable_ = editable; }
    // The value typed into a cell is written or given up: the cell shows the table's value again.
    void written(std::int64_t row, int field);

signals:
    void refused(const QString& reason);
    void sortChanged();

private:
    void applyOrder();

    platform::dbf::Table& table_;
    TableOrder& order_;
    int tab_;
    std::vector<TabColumn> columns_;
    std::vector<std::int64_t> rows_; // table rows shown, in display order
    std::vector<QColor> colours_;
    std::vector<Qt::Alignment> alignments_;
    std::vector<QString> fonts_;
    Writer writer_;
    bool editable_ = false;
    // Typed values on their way to the file, by table row and field: the last one typed, and how
    // many of that cell are still to be written.
    struct Typed {
        platform::dbf::Value value;
        int writes = 0;
    };
    std::map<std::pair<std::int64_t, int>, Typed> typed_;
};

// "Значение не подходит для столбца "TITLE": RULE.": what a value the column cannot take is told.
QString valueRefusal(const QString& title, const QString& rule);

// The arrow a stored direction character stands for (б ↑, д ↗, а →, ж ↘, в ↓); any other text as it
// is.
QString directionArrow(const QString& stored);

// The text a cell shows for a field's stored value: numbers in the column's format with the
// locale's decimal separator, the direction character as its arrow.
QString displayText(const platform::dbf::Table& table, std::int64_t row, int field);
// The same for a value of a measurement field (a typed one not yet in the file).
QString displayText(int field, const platform::dbf::Value& value);

} // namespace comload
