#pragma once
// The timed splash every program shows at start: a borderless modal window filled by one
// picture, centred on the screen, that ends its modal state with the result 1 on the first tick
// of its timer. Esc does not close it. A program derives its own splash window from it (its
// class name, picture, size and caption) and runs it with exec() before its main window.

#include <QDialog>
#include <QPixmap>

class QLabel;
class QTimer;

namespace platform::app {

class SplashWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr int kInterval = 3000; // ms

    // size: the client area, which the picture fills; interval: how long it stays, in ms.
    SplashWindow(const QPixmap& picture, QSize size, int interval = kInterval,
                 QWidget* parent = nullptr);
    ~SplashWindow() override;

    void FormShow();    // on show: enables the timer
    void Timer1Timer(); // the first tick: stops the timer, ends the modal state with 1

    QLabel* Image1 = nullptr;
    QTimer* Timer1 = nullptr; // its interval may be shortened, e.g. by tests

    void reject() override {}

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace platform::app
