/*
 * Opens only regular files, and keeps one process-wide registry of the files held as inputs so
 * that writes can refuse to replace them. openRegularFile opens the name with POSIX calls, checks
 * the type on the open descriptor and hands the descriptor to QFile. HeldInput adds its path,
 * device and inode under a mutex and removes them by id. heldInputAt and outputIsInputReason look
 * a file up by device and inode, so every name of the same file matches.
 */
#include "platform/files/inputfile.h"

#include "platform/files/fileerror.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::files {

QString notRegularReason() {
    return QStringLiteral("Это не обычный файл, а устройство или канал");
}

QString openRegularFile(QFile& file, QIODevice::OpenMode mode, int* error) {
    if (error)
        *error = 0;
    // ReadWrite includes WriteOnly, so any writing mode opens the descriptor read-write.
    const int access = mode.testFlag(QIODevice::WriteOnly) ? O_RDWR : O_RDONLY;
    // Without O_NONBLOCK opening a FIFO waits for a writer; the flag is dropped once the file
    // is known to be a regular one.
    const int fd = ::open(QFile::encodeName(file.fileName()).constData(),
                          access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int failure = errno;
        if (error)
            *error = failure;
        return reasonText(failure);
    }
    struct stat info {};
    // The type is checked on the descriptor already open, so the file checked is the file handed
    // to QFile, whatever the name names later.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const bool folder = S_ISDIR(info.st_mode);
        ::close(fd);
        return folder ? reasonText(EISDIR) : notRegularReason();
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // With AutoCloseHandle the QFile owns the descriptor after a successful open; on failure it is
    // still this function's, and it is closed here.
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return file.errorString();
    }
    return {};
}

namespace {

struct Held {
    int id;
    QString path;
    dev_t device;
    ino_t inode;
};

// Never destroyed: inputs held by objects of static lifetime let go of them after main().
struct Registry {
    std::mutex lock;
    std::vector<Held> files;
    int lastId = 0;
};
Registry& registry() {
    static Registry* const instance = new Registry;
    return *instance;
}

} // namespace

void HeldInput::hold(const QString& path) {
    // Whatever was held before is let go first; when stat fails nothing is held and id_ stays 0.
    release();
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return;
    Registry& r = registry();
    const std::lock_guard lock(r.lock);
    // Ids start at 1, so an id_ of 0 means that nothing is held.
    id_ = ++r.lastId;
    r.files.push_back({id_, path, info.st_dev, info.st_ino});
}

void HeldInput::release() {
    if (id_ == 0)
        return;
    Registry& r = registry();
    const std::lock_guard lock(r.lock);
    // Removal is by id, so two holders of the same file each keep their own entry.
    std::erase_if(r.files, [this](const Held& h) { return h.id == id_; });
    id_ = 0;
}

namespace {

QString heldInputWith(quint64 device, quint64 inode) {
    Registry& r = registry();
    const std::lock_guard lock(r.lock);
    for (const Held& h : r.files) {
        // The first entry with this device and inode wins; its path is the one that was given to
        // hold.
        if (h.device == device && h.inode == inode)
            return h.path;
    }
    return {};
}

QString sameAsInput(const QString& input) {
    // No held input gives no reason, and the empty text lets the write go on.
    if (input.isEmpty())
        return {};
    return QStringLiteral("это тот же файл, что и исходный файл %1").arg(input);
}

} // namespace

QString heldInputAt(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return heldInputWith(info.st_dev, info.st_ino);
}

QString outputIsInputReason(const QString& output) {
    return sameAsInput(heldInputAt(output));
}

QString outputIsInputReason(quint64 device, quint64 inode) {
    return sameAsInput(heldInputWith(device, inode));
}

} // namespace platform::files
