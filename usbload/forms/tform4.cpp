#include "usbload/forms/tform4.h"

#include "usbload/forms/commandline.h"

namespace usbload {

namespace {
constexpr QSize kClientSize(380, 139);
} // namespace

// The purpose as the program has always shown it.
TForm4::TForm4(QWidget* parent)
    : AboutBox({Program().title, QStringLiteral("Версия: ") + Program().version,
                QStringLiteral("Программа для передачи данных с приборп ЗОРБЕЛ.04")},
               kClientSize, parent) {
    // A dialog window, not a tool window.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

TForm4::~TForm4() = default;

} // namespace usbload
