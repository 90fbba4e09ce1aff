#pragma once
// The splash window shown at start: the logo, without a border, until its timer fires; then the
// main window is shown.

#include <QDialog>

class QLabel;
class QTimer;

namespace diskview {

class TForm6 : public QDialog {
    Q_OBJECT
public:
    static constexpr int kInterval = 3000; // ms

    // mainWindow: shown maximised when the timer fires.
    explicit TForm6(QWidget* mainWindow);
    ~TForm6() override;

    void FormShow();
    void Timer1Timer();

    QLabel* Image1 = nullptr;
    QTimer* Timer1 = nullptr; // its interval may be shortened, e.g. by tests

    // The splash closes by its timer only, not by the Esc key.
    void reject() override {}

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* mainWindow_;
};

extern TForm6* Form6; // the splash window, while it exists

} // namespace diskview
