#pragma once
// The roots of the drives that can be an instrument that shows itself as a disk, in the system's
// order: the logical drives on Windows ("E:\"), elsewhere the mounted volumes of removable or
// USB disks with the file systems such a disk carries ("/media/user/ZORBEL/"). Network shares,
// the system's own disks and pseudo file systems are left out: a share whose server is gone or a
// hung FUSE mount blocks whoever looks at it, beyond the reach even of kill -9. The choice is
// made from the mount table and /sys alone, without touching any mount.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace platform {

QStringList logicalDriveRoots();

// One line of /proc/self/mountinfo: the mount point (its escapes undone), the file system type,
// what was mounted and the device number of the mounted file system.
struct MountedVolume {
    QString root; // ends with "/"
    QString fileSystem;
    QString source;
    unsigned major = 0;
    unsigned minor = 0;
};

std::vector<MountedVolume> parseMountInfo(const QByteArray& mountInfo);

// Whether a mounted volume can be the instrument's disk: a FAT, exFAT or CD file system on a block
// device that the kernel (under `sysRoot`, "/sys") shows on a USB bus or as removable.
bool couldBeInstrumentDisk(const MountedVolume& volume, const QString& sysRoot);

// The roots of the volumes that can be the instrument's disk, in the mount table's order.
QStringList instrumentDiskRoots(const QByteArray& mountInfo, const QString& sysRoot);

// Folders of a test's own in place of the drives, for one scope; the list before comes back
// when the scope ends, also when the test fails half way.
class DriveRootsScope {
public:
    explicit DriveRootsScope(QStringList roots);
    ~DriveRootsScope();
    Q_DISABLE_COPY(DriveRootsScope)
    void set(QStringList roots); // other folders within the same scope

private:
    std::optional<QStringList> previous_;
};

} // namespace platform
