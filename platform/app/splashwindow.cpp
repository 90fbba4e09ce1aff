#include "platform/app/splashwindow.h"

#include "platform/app/application.h"

#include <QLabel>
#include <QTimer>

namespace platform::app {

SplashWindow::SplashWindow(const QPixmap& picture, QSize size, int interval, QWidget* parent)
    : QDialog(parent) {
    // A borderless dialog: a QDialog flagged as a splash screen never leaves exec() on some
    // window systems.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(size);
    Image1 = new QLabel(this);
    Image1->setGeometry(rect());
    Image1->setPixmap(picture);
    Image1->setScaledContents(true);
    Timer1 = new QTimer(this);
    Timer1->setInterval(interval);
    connect(Timer1, &QTimer::timeout, this, &SplashWindow::Timer1Timer);
}

SplashWindow::~SplashWindow() = default;

void SplashWindow::showEvent(QShowEvent* event) {
    CentreOnScreen(*this);
    FormShow();
    QDialog::showEvent(event);
}

void SplashWindow::FormShow() {
    Timer1->start();
}

void SplashWindow::Timer1Timer() {
    Timer1->stop();
    done(1);
}

} // namespace platform::app
