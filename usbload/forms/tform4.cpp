#include "usbload/forms/tform4.h"

#include <QLabel>

namespace usbload {

namespace {
constexpr int kClientWidth = 380;
constexpr int kClientHeight = 139;
constexpr int kFontPixels = 11;
constexpr int kNameFontPixels = 27;
} // namespace

TForm4::TForm4(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("О программе"));
    setFixedSize(kClientWidth, kClientHeight);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(kFontPixels);
    setFont(font);

    Label1 = new QLabel(QStringLiteral("ЗОРБЕЛ.04"), this);
    QFont name = font;
    name.setPixelSize(kNameFontPixels);
    Label1->setFont(name);
    Label1->setGeometry(24, 14, 332, 36);
    Label2 = new QLabel(QStringLiteral("Версия: 2.0.0.1"), this);
    Label2->setGeometry(24, 62, 332, 18);
    // The text as the program has always shown it.
    Label3 = new QLabel(QStringLiteral("Программа для передачи данных с приборп ЗОРБЕЛ.04"), this);
    Label3->setGeometry(24, 96, 348, 18);
}

TForm4::~TForm4() = default;

} // namespace usbload
