// The safe write on POSIX systems: the new file is made in the target's folder (held open from the
// walk of the path on), without a name where the file system has such files (O_TMPFILE), reaches
// the disk, and takes the target's place with one rename, or with one link where the name is free.

#include "platform/files/safewrite.h"

#include "platform/files/fileerror.h"
#include "platform/files/inputfile.h"
#include "platform/files/posixfiles.h"
#include "platform/files/temporaryname.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>

namespace platform::files {

namespace {

using posix::Descriptor;
using posix::failed;

constexpr int kNameMax = 255; // bytes of one name on the file systems the programs write to

QByteArray descriptorPath(int fd) {
    return "/proc/self/fd/" + QByteArray::number(fd);
}

// Marks a new file with a name as ours (where the file system has extended attributes), after it
// is locked: a write that cleans up meanwhile finds it locked, or not yet marked.
void mark(int fd) {
    ::fsetxattr(fd, kTemporaryMark, "1", 1, 0);
}

// A new, empty file in `folder`, locked: without a name where the file system has such files (a
// kill then leaves nothing behind), else under a name of our pattern (`named`), marked.
int makeNewFile(int folder, Descriptor* file, QByteArray* named) {
    // 0666 as any new file: the umask, or the folder's default ACL, narrows it as usual.
    if (!namedNewFilesOnly()) {
        *file = Descriptor(::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
        if (*file) {
            ::flock(file->get(), LOCK_EX | LOCK_NB);
            return 0;
        }
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return errno;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = newTemporaryName();
        *file = Descriptor(::openat(folder, name.constData(),
                                    O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (*file) {
            ::flock(file->get(), LOCK_EX | LOCK_NB);
            mark(file->get());
            *named = name;
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

// Removes what killed writes left in `folder`: files of our pattern that carry our mark (where
// the file system has marks) and that nobody holds locked (a write in progress holds its file).
// A write that makes its file at this very moment, before it is locked, would lose it (its commit
// then fails): as likely as two writes in one folder within a microsecond.
void removeLeftovers(int folder) {
    Descriptor listing(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR* const dir = listing ? ::fdopendir(listing.get()) : nullptr;
    if (!dir)
        return;
    listing.release(); // the DIR's now
    while (const dirent* entry = ::readdir(dir)) {
        const char* const name = entry->d_name;
        if (!isTemporaryName(name))
            continue;
        const Descriptor file(
            ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened {
        }, named{};
        if (!file || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode))
            continue;
        // Unmarked only where the file system has no marks, or when a kill came between its
        // making and its marking: then it is empty, and nothing is lost with it.
        if (::fgetxattr(file.get(), kTemporaryMark, nullptr, 0) < 0 && errno != ENOTSUP &&
            opened.st_size != 0)
            continue;
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
            ::unlinkat(folder, name, 0);
    }
    ::closedir(dir);
}

// The name of the new file kept beside `name` when that was taken: "T (2).db", short enough.
QByteArray besideName(const QByteArray& name, int number) {
    const QByteArray suffix = " (" + QByteArray::number(number) + ')';
    qsizetype dot = name.lastIndexOf('.');
    if (dot <= 0 || kNameMax - suffix.size() - (name.size() - dot) < 1)
        dot = name.size();
    QByteArray stem = name.left(dot);
    qsizetype room = kNameMax - suffix.size() - (name.size() - dot);
    if (stem.size() > room) {
        while (room > 0 && (static_cast<unsigned char>(stem[room]) & 0xC0) == 0x80)
            --room; // not inside a UTF-8 letter
        stem.truncate(room);
    }
    return stem + suffix + name.mid(dot);
}

// Why the file `existing` at `place` may not be replaced, or an empty result.
WriteResult refusalOf(const struct stat& existing, const WritePlace& place, Replacement::Of what) {
    if (S_ISDIR(existing.st_mode))
        return failed(EISDIR);
    if (!S_ISREG(existing.st_mode))
        return {notRegularReason(), EINVAL};
    if (what == Replacement::Of::Output) {
        if (const QString input = outputIsInputReason(existing.st_dev, existing.st_ino);
            !input.isEmpty())
            return {input, EEXIST};
    }
    // A file its owner made read-only is not replaced behind the owner's back.
    if (::faccessat(place.folder.get(), place.name.constData(), W_OK, AT_EACCESS) != 0)
        return failed(errno);
    return {};
}

void syncFolder(int folder) {
    const Descriptor readable(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (readable)
        ::fsync(readable.get());
}

} // namespace

class Replacement::Sink final : public FileSink {
public:
    explicit Sink(int fd) : fd_(fd) {}
    bool write(const char* data, qint64 size) override {
        while (size > 0 && error_ == 0) {
            const ssize_t written = ::write(fd_, data, static_cast<size_t>(size));
            if (written < 0) {
                if (errno != EINTR)
                    error_ = errno;
                continue;
            }
            data += written;
            size -= written;
        }
        return error_ == 0;
    }
    int error() const { return error_; }

private:
    int fd_;
    int error_ = 0;
};

QString writeTarget(const QString& path) {
    const WritePlace place = locateForWrite(path, true);
    if (!place.refusal || !place.followedLink)
        return path;
    return QFile::decodeName(place.pathOf(place.name));
}

Replacement::Replacement(const QString& path, Of what, Place place)
    : target_(path), place_(place), what_(what),
      where_(std::make_unique<WritePlace>(locateForWrite(path, place == Place::Replace))) {
    status_ = begin();
    sink_ = std::make_unique<Sink>(fd_);
}

namespace {

// Gives the new file `fd` what the file `name` in `folder` (`existing`) is to its users: owner,
// group, mode, ACL and extended attributes; or says why it cannot.
WriteResult giveAccessOf(int folder, const QByteArray& name, const struct stat& existing, int fd) {
    posix::FileAccess access;
    QString reason;
    if (!posix::readAccess(folder, name, existing, &access, &reason) ||
        !(reason = posix::giveAccess(fd, access)).isEmpty())
        return {reason, EPERM};
    return {};
}

} // namespace

WriteResult Replacement::begin() {
    if (!where_->refusal)
        return where_->refusal;
    target_ = where_->path();
    const int folder = where_->folder.get();
    struct stat existing {};
    const bool exists =
        ::fstatat(folder, where_->name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT)
        return failed(errno);
    // A file that has the name of a create-only write stays: the new file will be kept beside it.
    nameTaken_ = exists;
    if (exists && place_ == Place::Replace) {
        if (const WriteResult refused = refusalOf(existing, *where_, what_); !refused)
            return refused;
    }
    removeLeftovers(folder);
    Descriptor file;
    if (const int error = makeNewFile(folder, &file, &temporary_); error != 0) {
        if (error == ENOENT || error == ENOTDIR) // the folder went meanwhile
            return failed(ENOTDIR);
        if (error == EACCES || error == EPERM)
            return {QStringLiteral("В %1 нельзя создавать файлы").arg(where_->folderText()), error};
        return failed(error);
    }
    fd_ = file.release();
    // Whether the new file can be what the old one is to its users is known now, before the
    // bytes are made (a download of a minute): the empty new file is given it at once.
    if (exists && place_ == Place::Replace)
        return giveAccessOf(folder, where_->name, existing, fd_);
    return {};
}

Replacement::~Replacement() {
    // Unlinked before it is closed: unlocked under our name, another write would take it for a
    // leftover.
    if (!committed_ && !temporary_.isEmpty())
        ::unlinkat(where_->folder.get(), temporary_.constData(), 0);
    if (fd_ >= 0)
        ::close(fd_);
}

FileSink& Replacement::sink() {
    return *sink_;
}

// The file now at the target's name (one may have come, or changed its mode, during the write)
// is the one whose access the new file keeps; `exists` says whether there is one.
WriteResult Replacement::keepAccessOfTarget(bool* exists) {
    const int folder = where_->folder.get();
    struct stat existing {};
    *exists = ::fstatat(folder, where_->name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (!*exists)
        return errno == ENOENT ? WriteResult() : failed(errno);
    if (const WriteResult refused = refusalOf(existing, *where_, what_); !refused)
        return refused;
    return giveAccessOf(folder, where_->name, existing, fd_);
}

WriteResult Replacement::commit() {
    if (!status_)
        return status_;
    if (sink_->error() != 0)
        return status_ = failed(sink_->error());
    const int folder = where_->folder.get();
    bool exists = false;
    if (place_ == Place::Replace) {
        if (const WriteResult kept = keepAccessOfTarget(&exists); !kept)
            return status_ = kept;
    }
    if (::fsync(fd_) != 0)
        return status_ = failed(errno);
    if (place_ == Place::OnlyIfFree) {
        if (const int error = placeOnlyIfFree(where_->name); error == EEXIST)
            return status_ = keepBeside();
        else if (error != 0)
            return status_ = failed(error);
    } else {
        // A name no file has is taken in one step: no kill can leave anything behind.
        int error = exists ? EEXIST : placeOnlyIfFree(where_->name);
        if (error == EEXIST) {
            if (!exists) { // a file came at this very moment: it is the one replaced
                if (const WriteResult kept = keepAccessOfTarget(&exists); !kept)
                    return status_ = kept;
                if (::fsync(fd_) != 0)
                    return status_ = failed(errno);
            }
            error = temporary_.isEmpty() ? giveName() : 0;
            if (error == 0 &&
                ::renameat(folder, temporary_.constData(), folder, where_->name.constData()) != 0)
                error = errno;
        }
        if (error != 0)
            return status_ = failed(error);
    }
    committed_ = true;
    // The new name itself reaches the disk with its folder.
    syncFolder(folder);
    // A kill before this leaves the mark on the file, harmless: the file has no name of ours,
    // and its next replacement does not take the mark over.
    ::fremovexattr(fd_, kTemporaryMark);
    return status_;
}

// Links the file without a name into the folder under a name of our pattern, marked, for the
// rename. There is no call that puts such a file in place of another: a kill between the two
// steps leaves this file, which the next write into the folder removes.
int Replacement::giveName() {
    mark(fd_);
    const QByteArray self = descriptorPath(fd_);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = newTemporaryName();
        if (::linkat(AT_FDCWD, self.constData(), where_->folder.get(), name.constData(),
                     AT_SYMLINK_FOLLOW) == 0) {
            temporary_ = name;
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

// Gives the new file the name `name` only while no file has it: EEXIST when one has. Nothing is
// ever replaced, and a file that is not placed keeps its own name (or none).
int Replacement::placeOnlyIfFree(const QByteArray& name) {
    const int folder = where_->folder.get();
    if (temporary_.isEmpty()) {
        // A link is made only under a free name.
        if (::linkat(AT_FDCWD, descriptorPath(fd_).constData(), folder, name.constData(),
                     AT_SYMLINK_FOLLOW) != 0)
            return errno;
        return 0;
    }
    if (::renameat2(folder, temporary_.constData(), folder, name.constData(), RENAME_NOREPLACE) ==
        0) {
        temporary_.clear();
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system that cannot rename only to a free name: a hard link is made only under one.
    if (::linkat(folder, temporary_.constData(), folder, name.constData(), 0) == 0) {
        ::unlinkat(folder, temporary_.constData(), 0);
        temporary_.clear();
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK)
        return errno;
    // Neither (no such file system is known to us): the name is looked at just before the rename.
    struct stat taken {};
    if (::fstatat(folder, name.constData(), &taken, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    if (errno != ENOENT)
        return errno;
    if (::renameat(folder, temporary_.constData(), folder, name.constData()) != 0)
        return errno;
    temporary_.clear();
    return 0;
}

// The name was taken during the write: the file that took it stays, and the new one is kept
// beside it under a free name, so that what was made (a download of a minute) is not lost.
WriteResult Replacement::keepBeside() {
    for (int number = 2; number < 1000; ++number) {
        const QByteArray name = besideName(where_->name, number);
        const int error = placeOnlyIfFree(name);
        if (error == EEXIST)
            continue;
        if (error != 0)
            break;
        committed_ = true;
        syncFolder(where_->folder.get());
        const QString kept = QFile::decodeName(where_->pathOf(name));
        return {QStringLiteral("файл с этим именем появился за время работы и оставлен как был, "
                               "новый файл сохранен как %1")
                    .arg(kept),
                EEXIST, kept};
    }
    return {QStringLiteral("файл с этим именем появился за время работы и оставлен как был, "
                           "новый файл сохранить не удалось"),
            EEXIST};
}

int Replacement::release() {
    return std::exchange(fd_, -1);
}

void removeLeftoversBeside(const QString& path) {
    const WritePlace place = locateForWrite(path, true);
    if (place.refusal)
        removeLeftovers(place.folder.get());
}

QString accessChangeReason(const QString& path) {
    const WritePlace place = locateForWrite(path, true);
    const int folder = place.folder.get();
    struct stat info {};
    if (!place.refusal || ::fstatat(folder, place.name.constData(), &info, AT_SYMLINK_NOFOLLOW) ||
        !S_ISREG(info.st_mode))
        return {};
    posix::FileAccess access;
    QString reason;
    if (!posix::readAccess(folder, place.name, info, &access, &reason))
        return reason;
    // Tried on a new file made as a write makes it, then let go.
    Descriptor probe;
    QByteArray named;
    if (makeNewFile(folder, &probe, &named) != 0)
        return {}; // no new file at all: the write says why
    reason = posix::giveAccess(probe.get(), access);
    if (!named.isEmpty())
        ::unlinkat(folder, named.constData(), 0);
    return reason;
}

} // namespace platform::files
