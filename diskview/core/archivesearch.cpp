#include "diskview/core/archivesearch.h"

#include "platform/drives/driveroots.h"

#include <QDir>
#include <QFileInfo>

namespace diskview {

void ListDrives(QStringList& list) {
    list = platform::logicalDriveRoots();
}

QString FindOnDrives(const QString& name) {
    QStringList roots;
    ListDrives(roots);
    return FindOnDrives(name, roots);
}

QString FindOnDrives(const QString& name, const QStringList& roots) {
    for (const QString& root : roots) {
        const QString exact = root + name;
        if (QFileInfo(exact).isFile())
            return exact;
        const QFileInfoList entries =
            QDir(root).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        for (const QFileInfo& entry : entries) {
            if (entry.fileName().compare(name, Qt::CaseInsensitive) == 0 && entry.isFile())
                return root + entry.fileName();
        }
    }
    return {};
}

} // namespace diskview
