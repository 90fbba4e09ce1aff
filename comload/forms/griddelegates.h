#pragma once
// The cell editing of the main window's grids: the platform's editors, with the letter column's
// drop-down taking what a Russian keyboard types. A Cyrillic letter that looks like a Latin one
// (С, Р, Н …) chooses its Latin twin; any other character is no group letter and gets a hint
// instead of being dropped without a word. A cell whose text is cut shows it whole in a tooltip.

#include "platform/table/griddelegate.h"

#include <functional>

namespace comload {

// The hint for a typed character that no group letter stands for.
QString groupLetterHint(QChar typed);

class MeasurementDelegate final : public platform::table::GridDelegate {
    Q_OBJECT
public:
    using GridDelegate::GridDelegate;

    // `handler(text)` with a hint for the user; an empty text when a letter was taken.
    void onHint(std::function<void(const QString&)> handler) { hint_ = std::move(handler); }

    // A cell too narrow for its text (a narrow screen) shows the whole text as its tooltip.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    std::function<void(const QString&)> hint_;
};

} // namespace comload
