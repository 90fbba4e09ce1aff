#include "diskview/forms/tform5.h"

#include <QLabel>

namespace diskview {

TForm5* Form5 = nullptr;

namespace {
constexpr int kClientWidth = 344;
constexpr int kClientHeight = 139;
} // namespace

TForm5::TForm5(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("О программе"));
    setFixedSize(kClientWidth, kClientHeight);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);

    Label1 = new QLabel(QStringLiteral("ЗОРБЕЛ"), this);
    QFont title = font;
    title.setPixelSize(27);
    Label1->setFont(title);
    Label1->setGeometry(24, 14, 296, 36);
    Label2 = new QLabel(QStringLiteral("Версия: 1.1.0"), this);
    Label2->setGeometry(24, 62, 296, 18);
    Label3 = new QLabel(QStringLiteral("Программа для передачи данных с прибора ЗОРБЕЛ."), this);
    Label3->setGeometry(24, 96, 310, 18);

    Form5 = this;
}

TForm5::~TForm5() {
    if (Form5 == this)
        Form5 = nullptr;
}

} // namespace diskview
