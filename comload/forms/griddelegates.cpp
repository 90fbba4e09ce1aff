/*
 * Two overrides of the platform's grid delegate. One gives a tooltip for text a cell cuts off. The
 * other is a keyboard filter on the group letter drop-down that picks the letter or reports a hint
 * through hint_.
 */
#include "comload/forms/griddelegates.h"

#include "comload/core/measurementtable.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QToolTip>

namespace comload {

QString groupLetterHint(QChar typed) {
    return QStringLiteral("«%1» — не буква участка. Участок обозначается латинской буквой от A "
                          "до Z; русские А, В, С, Е, Н, К, М, О, Р, Т, Х принимаются как "
                          "латинские.")
        .arg(typed);
}

bool MeasurementDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                    const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event && view && index.isValid() && event->type() == QEvent::ToolTip) {
        const QString text = index.data(Qt::DisplayRole).toString();
        // The tooltip shows only when the text's preferred width exceeds the cell; returning true
        // keeps the base delegate from showing its own.
        if (!text.isEmpty() && sizeHint(option, index).width() > option.rect.width()) {
            QToolTip::showText(event->globalPos(), text, view->viewport(), option.rect);
            return true;
        }
    }
    return GridDelegate::helpEvent(event, view, option, index);
}

bool MeasurementDelegate::eventFilter(QObject* object, QEvent* event) {
    // The only drop-down of these grids is the letter list of GROUP.
    auto* letters = qobject_cast<QComboBox*>(object);
    if (letters && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        const QString text = key->text();
        // Only a single visible character without Ctrl or Alt counts, so arrows, Enter, Escape and
        // shortcuts go on to the base filter.
        const bool typed = text.size() == 1 && text[0].isPrint() && !text[0].isSpace() &&
                           !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (typed) {
            if (const std::optional<QChar> letter = groupLetter(text[0])) {
                letters->setCurrentIndex(letters->findText(QString(*letter)));
                if (hint_)
                    hint_({});
            } else if (hint_) {
                hint_(groupLetterHint(text[0]));
            }
            // The key is consumed either way, so the combo box's own type-ahead never sees it; an
            // accepted letter sends an empty hint that clears an earlier one.
            return true;
        }
    }
    return GridDelegate::eventFilter(object, event);
}

} // namespace comload
