/*
 * Draws the splash picture in memory and hands it to the splash window with its size and
 * kInterval. The picture is a left-to-right gradient from dark blue to teal, with the program's
 * name in bold 30-pixel white type across the upper band and a 13-pixel line naming the served
 * instruments below it.
 */
#include "comload/forms/tform4.h"

#include <QLinearGradient>
#include <QPainter>

namespace comload {

QPixmap splashPicture() {
    QPixmap picture(400, 78);
    QPainter painter(&picture);
    QLinearGradient background(0, 0, 400, 78);
    background.setColorAt(0, QColor(0, 51, 102));
    background.setColorAt(1, QColor(0, 102, 153));
    painter.fillRect(picture.rect(), background);
    painter.setPen(Qt::white);
    QFont name(QStringLiteral("Arial"));
    name.setPixelSize(30);
    name.setBold(true);
    painter.setFont(name);
    painter.drawText(QRect(16, 6, 368, 40), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("ЗОРБЕЛ"));
    QFont line(QStringLiteral("Arial"));
    line.setPixelSize(13);
    painter.setFont(line);
    painter.drawText(QRect(16, 46, 368, 24), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Передача данных с приборов ЗОРБЕЛ.01, .02, .03"));
    return picture;
}

TForm4::TForm4(QWidget* parent)
    : SplashWindow(splashPicture(), QSize(400, 77), kInterval, parent) {}

TForm4::~TForm4() = default;

} // namespace comload
