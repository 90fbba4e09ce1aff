/*
 * Supplies the cell editors for a grid view: columns given a pick list get a non-editable combo
 * box, and the others get the base delegate's editor, with an optional length limit when that
 * editor is a line edit. setEditorData and setModelData treat combo boxes on their own, so a value
 * that matches no list entry leaves the cell as it was. The event filter, which sees the events of
 * each editor the view opens, takes Up and Down from a combo box: it commits, closes the editor,
 * and sends the key on to the view.
 */
#include "platform/table/griddelegate.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace platform::table {

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    // Runs before any editor exists, for pick-list and plain cells alike; an empty handler is
    // skipped.
    if (editStart_)
        editStart_();
    // A pick list wins over a maximum length set for the same column.
    if (const auto list = pickLists_.find(index.column()); list != pickLists_.end()) {
        auto* box = new QComboBox(parent);
        box->setEditable(false);
        box->addItems(list->second);
        return box;
    }
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // The limit only applies when the base editor is a QLineEdit; other editor types ignore it.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        if (const auto length = maxLengths_.find(index.column()); length != maxLengths_.end())
            line->setMaxLength(length->second);
    }
    return editor;
}

// A cell whose value is not in the list (an empty one) opens with nothing chosen, so that
// leaving it untouched writes nothing.
void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        // findText matches exactly and case-sensitively by default, so a text that differs only in
        // case also opens with nothing chosen.
        box->setCurrentIndex(box->findText(index.data(Qt::EditRole).toString()));
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                const QModelIndex& index) const {
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        // Index -1 (nothing chosen) writes nothing, so the model keeps its value.
        if (box->currentIndex() >= 0)
            model->setData(index, box->currentText(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

bool GridDelegate::eventFilter(QObject* object, QEvent* event) {
    auto* box = qobject_cast<QComboBox*>(object);
    if (box && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        const bool vertical = key->key() == Qt::Key_Up || key->key() == Qt::Key_Down;
        // Alt+Down opens the popup list, so keys with Alt go on to the combo box.
        if (vertical && !(key->modifiers() & Qt::AltModifier)) {
            // The editor's parent is expected to be the viewport, and the viewport's parent the
            // view; otherwise the editor still closes but the key is not passed on.
            QWidget* viewport = box->parentWidget();
            auto* view =
                qobject_cast<QAbstractItemView*>(viewport ? viewport->parentWidget() : nullptr);
            // Commit comes before close so the chosen value reaches the model; NoHint keeps the
            // view from moving on its own, so only the re-sent key moves the row.
            emit commitData(box);
            emit closeEditor(box, QAbstractItemDelegate::NoHint);
            if (view) {
                QKeyEvent move(QEvent::KeyPress, key->key(), key->modifiers());
                QCoreApplication::sendEvent(view, &move);
            }
            // Consuming the original event keeps the combo box from stepping to another item.
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

} // namespace platform::table
