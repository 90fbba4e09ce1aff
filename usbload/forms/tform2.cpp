#include "usbload/forms/tform2.h"

#include "usbload/forms/downloadhost.h"
#include "usbload/link/hidtransport.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace usbload {

TForm2::TForm2(HidTransport& link, DownloadHost& host, QWidget* parent)
    : QDialog(parent), link_(link), host_(host) {
    setWindowTitle(QStringLiteral("Прием данных"));
}

TForm2::~TForm2() = default;

void TForm2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
}

void TForm2::FormShow() {}

void TForm2::Button1Click() {}

void TForm2::Button2Click() {
    reject();
}

} // namespace usbload
