/*
 * Attaches callbacks to grid widgets without an event filter of the caller's own: key presses and
 * resizes go through an EventHook parented to the widget, and double clicks through the view's
 * doubleClicked signal. Each call adds another hook, and earlier handlers stay active alongside
 * it.
 */
#include "platform/table/gridevents.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QKeyEvent>

namespace platform::table {

namespace {

// Watches one widget for one kind of event and lives as long as the widget.
class EventHook : public QObject {
public:
    // Parenting to the watched widget makes the widget own the hook, so the hook is deleted with
    // it.
    EventHook(QWidget& watched, QEvent::Type type, std::function<void(QEvent*)> handler)
        : QObject(&watched), type_(type), handler_(std::move(handler)) {
        watched.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == type_)
            handler_(event);
        return false; // the widget handles the event as always
    }

private:
    QEvent::Type type_;
    std::function<void(QEvent*)> handler_;
};

} // namespace

void onKeyDown(QAbstractItemView& view, std::function<void(int key)> handler) {
    // No delete is needed: the hook's parent is the view.
    new EventHook(view, QEvent::KeyPress, [handler = std::move(handler)](QEvent* event) {
        handler(static_cast<QKeyEvent*>(event)->key());
    });
}

void onDoubleClick(QAbstractItemView& view, std::function<void()> handler) {
    // Using the view as context object drops the connection when the view is destroyed.
    QObject::connect(&view, &QAbstractItemView::doubleClicked, &view,
                     [handler = std::move(handler)](const QModelIndex&) { handler(); });
}

void onResize(QWidget& widget, std::function<void()> handler) {
    new EventHook(widget, QEvent::Resize, [handler = std::move(handler)](QEvent*) { handler(); });
}

} // namespace platform::table
