#include "platform/drives/driveroots.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace platform {

namespace {
std::optional<QStringList>& overridden() {
    static std::optional<QStringList> roots;
    return roots;
}
} // namespace

DriveRootsScope::DriveRootsScope(QStringList roots) : previous_(overridden()) {
    set(std::move(roots));
}

DriveRootsScope::~DriveRootsScope() {
    overridden() = previous_;
}

void DriveRootsScope::set(QStringList roots) {
    overridden() = std::move(roots);
}

QStringList logicalDriveRoots() {
    if (overridden())
        return *overridden();
    QStringList roots;
#ifdef Q_OS_WIN
    for (const QFileInfo& drive : QDir::drives())
        roots.append(QDir::toNativeSeparators(drive.absoluteFilePath()));
#else
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        QString root = volume.rootPath();
        if (!root.endsWith(QLatin1Char('/')))
            root.append(QLatin1Char('/'));
        if (!roots.contains(root))
            roots.append(root);
    }
    // A container or chroot may list no mounted volume at all; the root file system is still there.
    if (roots.isEmpty())
        roots.append(QStringLiteral("/"));
#endif
    return roots;
}

} // namespace platform
