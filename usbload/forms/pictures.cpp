#include "usbload/forms/pictures.h"

// The resource file is linked into a static library: register it before the first use.
static void registerPictures() {
    Q_INIT_RESOURCE(usbload);
}

namespace usbload {

QPixmap Picture(const QString& name) {
    static const bool registered = (registerPictures(), true);
    Q_UNUSED(registered);
    return QPixmap(QStringLiteral(":/usbload/") + name);
}

QIcon ToolbarIcon(const QString& name) {
    return QIcon(Picture(name));
}

} // namespace usbload
