/*
 * Picks, from the text of /proc/self/mountinfo and the kernel's /sys tree, the mount points that
 * may be an instrument's disk. It never touches the mounts themselves. parseMountInfo splits the
 * table into volumes, couldBeInstrumentDisk filters them by file system and by the USB or
 * removable state of the block device, and instrumentDiskRoots keeps each root once, in table
 * order. logicalDriveRoots returns the roots a DriveRootsScope has set if there are any; otherwise
 * it uses the drive list on Windows or this filter elsewhere.
 */
#include "platform/drives/driveroots.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform {

namespace {
// An empty optional means no scope has set roots. Every DriveRootsScope writes here and puts back
// what it found.
std::optional<QStringList>& overridden() {
    static std::optional<QStringList> roots;
    return roots;
}

// The file systems an instrument's disk can carry: FAT, exFAT (also through FUSE on a block
// device) and those of a CD, as which some instruments show their disk.
bool instrumentFileSystem(const QString& type) {
    static const QStringList types = {QStringLiteral("vfat"),    QStringLiteral("msdos"),
                                      QStringLiteral("exfat"),   QStringLiteral("fuseblk"),
                                      QStringLiteral("iso9660"), QStringLiteral("udf")};
    return types.contains(type);
}

// A mount table field with its octal escapes ("\040" for a blank) undone.
QString unescaped(const QByteArray& field) {
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // A backslash needs three bytes after it to be an escape. For "\040", the code is 32 and a
        // blank is appended. A value over 255, such as "\777", leaves the backslash as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool octal = false;
            const int code = field.mid(i + 1, 3).toInt(&octal, 8);
            if (octal && code < 256) {
                bytes.append(static_cast<char>(code));
                i += 3;
                continue;
            }
        }
        bytes.append(field[i]);
    }
    return QFile::decodeName(bytes);
}

QString readFirstLine(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // An unreadable or missing file gives an empty string, which never equals "1".
    return QString::fromLatin1(file.readLine(64)).trimmed();
}

} // namespace

std::vector<MountedVolume> parseMountInfo(const QByteArray& mountInfo) {
    std::vector<MountedVolume> volumes;
    for (const QByteArray& line : mountInfo.split('\n')) {
        // ID PARENT MAJOR:MINOR ROOT MOUNTPOINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPEROPTIONS
        const QList<QByteArray> fields = line.simplified().split(' ');
        const qsizetype separator = fields.indexOf("-");
        // Six fixed fields come before the optional ones, so the "-" cannot stand before index 6.
        // The type and the source must both follow it.
        if (fields.size() < 6 || separator < 6 || separator + 2 >= fields.size())
            continue;
        const QList<QByteArray> device = fields[2].split(':');
        bool majorOk = false;
        bool minorOk = false;
        MountedVolume volume;
        if (device.size() == 2) {
            volume.major = device[0].toUInt(&majorOk);
            volume.minor = device[1].toUInt(&minorOk);
        }
        // A line without both parts of MAJOR:MINOR as numbers is skipped.
        if (!majorOk || !minorOk)
            continue;
        volume.root = unescaped(fields[4]);
        // The trailing slash makes the same mount point compare equal in the duplicate check and
        // gives callers one form.
        if (!volume.root.endsWith(QLatin1Char('/')))
            volume.root.append(QLatin1Char('/'));
        volume.fileSystem = unescaped(fields[separator + 1]);
        volume.source = unescaped(fields[separator + 2]);
        volumes.push_back(volume);
    }
    return volumes;
}

bool couldBeInstrumentDisk(const MountedVolume& volume, const QString& sysRoot) {
    // Major 0: no block device behind it (network shares, FUSE, tmpfs, proc ...).
    if (volume.major == 0 || !instrumentFileSystem(volume.fileSystem))
        return false;
    // /sys/dev/block/8:1 is a link into the device tree. Resolving it gives the path that shows
    // the bus, or an empty string when the device is not there.
    const QString device =
        QFileInfo(
            QStringLiteral("%1/dev/block/%2:%3").arg(sysRoot).arg(volume.major).arg(volume.minor))
            .canonicalFilePath();
    if (device.isEmpty())
        return false;
    if (device.contains(QLatin1String("/usb")))
        return true;
    // A partition's disk says whether its medium can be taken out.
    const QString disk = QFileInfo::exists(device + QStringLiteral("/partition"))
                             ? QFileInfo(device).absolutePath()
                             : device;
    return readFirstLine(disk + QStringLiteral("/removable")) == QLatin1String("1");
}

QStringList instrumentDiskRoots(const QByteArray& mountInfo, const QString& sysRoot) {
    QStringList roots;
    for (const MountedVolume& volume : parseMountInfo(mountInfo)) {
        // The same mount point listed twice is returned once.
        if (couldBeInstrumentDisk(volume, sysRoot) && !roots.contains(volume.root))
            roots.append(volume.root);
    }
    return roots;
}

// Taking the current override before setting the new one lets nested scopes each restore the list
// that was in force when they began.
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
#ifdef Q_OS_WIN
    QStringList roots;
    for (const QFileInfo& drive : QDir::drives())
        roots.append(QDir::toNativeSeparators(drive.absoluteFilePath()));
    return roots;
#else
    // Reading the mount table asks no file system anything.
    QFile mountInfo(QStringLiteral("/proc/self/mountinfo"));
    if (!mountInfo.open(QIODevice::ReadOnly))
        return {};
    return instrumentDiskRoots(mountInfo.readAll(), QStringLiteral("/sys"));
#endif
}

} // namespace platform
