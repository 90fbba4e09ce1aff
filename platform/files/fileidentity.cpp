/*
 * Reduces a stat result to a device and inode pair, taken from an open descriptor or from a path
 * with links followed; a failed call gives nothing.
 */
#include "platform/files/fileidentity.h"

#include <QFile>
#include <sys/stat.h>

namespace platform::files {

namespace {

FileIdentity identity(const struct stat& info) {
    return {static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino)};
}

} // namespace

std::optional<FileIdentity> identityOf(int fd) {
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0)
        return std::nullopt;
    return identity(info);
}

std::optional<FileIdentity> identityAt(const QString& path) {
    struct stat info {};
    // An empty path gives nothing without calling stat.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return identity(info);
}

} // namespace platform::files
