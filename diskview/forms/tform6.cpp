#include "diskview/forms/tform6.h"

#include "diskview/forms/windowsupport.h"

#include <QLabel>
#include <QTimer>

namespace diskview {

TForm6* Form6 = nullptr;

namespace {
constexpr int kClientWidth = 265;
constexpr int kClientHeight = 57;
} // namespace

TForm6::TForm6(QWidget* mainWindow) : QDialog(nullptr), mainWindow_(mainWindow) {
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setFixedSize(kClientWidth, kClientHeight);
    Image1 = new QLabel(this);
    Image1->setGeometry(0, 0, kClientWidth, kClientHeight);
    Image1->setPixmap(LogoPicture());
    Image1->setScaledContents(true);
    Timer1 = new QTimer(this);
    Timer1->setInterval(kInterval);
    connect(Timer1, &QTimer::timeout, this, &TForm6::Timer1Timer);
    Form6 = this;
}

TForm6::~TForm6() {
    if (Form6 == this)
        Form6 = nullptr;
}

void TForm6::showEvent(QShowEvent* event) {
    CentreOnScreen(*this);
    FormShow();
    QDialog::showEvent(event);
}

void TForm6::FormShow() {
    Timer1->start();
}

void TForm6::Timer1Timer() {
    Timer1->stop();
    done(1);
    if (mainWindow_)
        mainWindow_->showMaximized();
}

} // namespace diskview
