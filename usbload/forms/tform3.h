#pragma once
// The splash window shown at start: one picture filling a borderless window in the middle of the
// screen, modal until the first tick of its timer.

#include <QDialog>

class QLabel;
class QTimer;

namespace usbload {

class TForm3 : public QDialog {
    Q_OBJECT
public:
    static constexpr int kInterval = 3000; // ms

    // interval: the time the splash stays, in ms (tests shorten it).
    explicit TForm3(int interval = kInterval, QWidget* parent = nullptr);
    ~TForm3() override;

    void FormShow();    // enables the timer
    void Timer1Timer(); // ends the modal state

    QLabel* Image1 = nullptr;
    QTimer* Timer1 = nullptr;

    // The splash closes by its timer only, not by the Esc key.
    void reject() override {}

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace usbload
