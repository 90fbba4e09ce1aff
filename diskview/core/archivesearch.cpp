#include "diskview/core/archivesearch.h"

#include "platform/drives/driveroots.h"

#include <QFileInfo>

namespace diskview {

void ListDrives(QStringList& list) { list = platform::logicalDriveRoots(); }

QString FindOnDrives(const QString& name) {
    QStringList roots;
    ListDrives(roots);
    return FindOnDrives(name, roots);
}

QString FindOnDrives(const QString& name, const QStringList& roots) {
    for (const QString& root : roots) {
        const QString path = root + name;
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

} // namespace diskview
