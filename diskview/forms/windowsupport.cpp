#include "diskview/forms/windowsupport.h"

#include <QFileInfo>
#include <QWidget>

// The resource file is linked into a static library: register it before the first use.
static void registerPictures() {
    Q_INIT_RESOURCE(diskview);
}

namespace diskview {

namespace {
const QString kBuiltIn = QStringLiteral(":/diskview/");

QString builtIn(const QString& name) {
    static const bool registered = (registerPictures(), true);
    Q_UNUSED(registered);
    return kBuiltIn + name;
}
} // namespace

QPixmap LogoPicture() {
    return QPixmap(builtIn(QStringLiteral("logo.png")));
}

QString GuidePicturePath(const QString& name) {
    return QFileInfo::exists(name) ? name : builtIn(name);
}

} // namespace diskview
