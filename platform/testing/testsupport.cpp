/*
 * Scoped test fixtures and small file helpers. Each fixture's constructor saves the process state
 * it changes (the settings redirection, the soft file-size limit and the SIGXFSZ handler, or a
 * file's mode or immutable attribute) and its destructor restores it, so scopes nest when they end
 * in reverse order. readFile, writeFile and folderEntries are single calls on Qt's file classes
 * that report failure as an empty result or false.
 */
#include "platform/testing/testsupport.h"

#include "platform/settings/programsettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace platform::testing {

// The redirection in force (for instance the one testmain sets) is saved before this scope
// replaces it, and the destructor reinstates it.
SettingsScope::SettingsScope() : previous_(ProgramSettings::redirection()) {
    ProgramSettings::redirectTo(dir_.path());
}
SettingsScope::~SettingsScope() {
    ProgramSettings::redirectTo(previous_);
}

// Only the soft limit rlim_cur changes; the hard limit stays as it was.
FileSizeLimit::FileSizeLimit(long long bytes) {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    previous_ = limit.rlim_cur;
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // SIGXFSZ would end the process by default; ignored, a write past the limit fails with EFBIG
    // instead.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
}

FileSizeLimit::~FileSizeLimit() {
    // The limits are read again so the hard limit is kept as it is now and only the soft one goes
    // back.
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(previous_);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previousHandler_);
}

namespace {

// Sets or clears the immutable attribute of a file; false where the file system or the
// process's rights do not allow it.
bool setImmutable(const QString& path, bool on) {
    // A read-only descriptor is enough for the flag ioctls, and it is closed on every path after
    // it opens.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        // Only the immutable bit changes; the file's other attribute flags are written back as
        // read.
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

// Read (and for a folder, enter) for everybody.
QFile::Permissions readable(const QString& path) {
    // No write bit for anyone, so an ordinary user cannot change the file or create entries in the
    // folder.
    QFile::Permissions permissions = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    if (QFileInfo(path).isDir())
        permissions |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    return permissions;
}

} // namespace

QByteArray readFile(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives the same empty array as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A short write counts as failure.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList folderEntries(const QString& folder) {
    // Hidden and System bring in dot files and nodes such as sockets; NoDotAndDotDot leaves out
    // "." and "..", so an empty folder gives an empty list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

ReadOnlyFile::ReadOnlyFile(const QString& path) : path_(path) {
    // For a non-root user the mode is enough; root ignores the mode, so only the immutable
    // attribute can stop its writes.
    if (::geteuid() != 0) {
        if (!QFile::setPermissions(path, readable(path)))
            why_ = QStringLiteral("the file's mode cannot be changed");
        return;
    }
    immutable_ = setImmutable(path, true);
    if (!immutable_)
        why_ = QStringLiteral("running as root on a file system without the immutable "
                              "attribute: no file here is read-only to this process");
}

// Without the attribute the mode becomes read for everybody plus owner write, which lets the
// process change the file and the folder again.
ReadOnlyFile::~ReadOnlyFile() {
    if (immutable_)
        setImmutable(path_, false);
    else
        QFile::setPermissions(path_, readable(path_) | QFile::WriteOwner);
}

} // namespace platform::testing
