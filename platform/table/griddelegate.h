#pragma once
// Cell editing as the programs' grids offer it: a plain line edit, or for some columns a drop-down
// of fixed values (list values only), and a call when an edit begins. In a drop-down that is not
// open, Up and Down keep their grid meaning: they commit the value and move to the neighbouring
// row; the value changes only by typing or by choosing in the opened list (Alt+Down, a click).

#include <QStringList>
#include <QStyledItemDelegate>
#include <functional>
#include <map>

namespace platform::table {

class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The editor of `column` becomes a drop-down of these values; nothing else can be typed.
    void setPickList(int column, QStringList values) { pickLists_[column] = std::move(values); }
    // `handler()` whenever an editor opens on a cell.
    void onEditStart(std::function<void()> handler) { editStart_ = std::move(handler); }
    // The longest text a line editor takes in `column`.
    void setMaxLength(int column, int length) { maxLengths_[column] = length; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    std::map<int, QStringList> pickLists_;
    std::map<int, int> maxLengths_;
    std::function<void()> editStart_;
};

} // namespace platform::table
