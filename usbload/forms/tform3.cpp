/*
 * Builds the start-up splash window from the picture splash.png, sized to that picture and titled
 * with the program's title.
 */
#include "usbload/forms/tform3.h"

#include "usbload/forms/commandline.h"
#include "usbload/forms/pictures.h"

namespace usbload {

namespace {
QPixmap splashPicture() {
    return Picture(QStringLiteral("splash.png"));
}
} // namespace

TForm3::TForm3(int interval, QWidget* parent)
    : SplashWindow(splashPicture(), splashPicture().size(), interval, parent) {
    setWindowTitle(Program().title);
}

TForm3::~TForm3() = default;

} // namespace usbload
