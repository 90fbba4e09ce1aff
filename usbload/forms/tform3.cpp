#include "usbload/forms/tform3.h"

#include "usbload/forms/pictures.h"

#include <QLabel>
#include <QScreen>
#include <QTimer>

namespace usbload {

TForm3::TForm3(int interval, QWidget* parent) : QDialog(parent) {
    // A borderless dialog: a QDialog flagged as a splash screen never leaves exec().
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("ЗОРБЕЛ.04"));
    const QPixmap picture = Picture(QStringLiteral("splash.png"));
    setFixedSize(picture.size());
    Image1 = new QLabel(this);
    Image1->setGeometry(rect());
    Image1->setPixmap(picture);
    Image1->setScaledContents(true);
    Timer1 = new QTimer(this);
    Timer1->setInterval(interval);
    connect(Timer1, &QTimer::timeout, this, &TForm3::Timer1Timer);
}

TForm3::~TForm3() = default;

void TForm3::showEvent(QShowEvent* event) {
    // Centred on the screen.
    if (const QScreen* shownOn = screen())
        move(shownOn->availableGeometry().center() - rect().center());
    FormShow();
    QDialog::showEvent(event);
}

void TForm3::FormShow() {
    Timer1->start();
}

void TForm3::Timer1Timer() {
    Timer1->stop();
    accept();
}

} // namespace usbload
