#include "platform/files/safewrite.h"

#include "platform/files/fileerror.h"
#include "platform/files/inputfile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform::files {

namespace {

WriteResult failed(int error) {
    return {reasonText(error), error};
}

mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

constexpr char kNameLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// The new file of a write to `name` is ".name.XXXXXX" beside it.
QByteArray temporaryPrefix(const QString& name) {
    return '.' + QFile::encodeName(name) + '.';
}

// Removes what writes of `name` that were killed left behind: hidden files of our pattern that
// nobody holds locked (a write in progress keeps its new file locked).
void removeLeftovers(const QString& folder, const QString& name) {
    const QByteArray prefix = temporaryPrefix(name);
    const QDir dir(folder);
    const QStringList candidates =
        dir.entryList({QFile::decodeName(prefix) + QStringLiteral("??????")},
                      QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& candidate : candidates) {
        const QByteArray path = QFile::encodeName(dir.filePath(candidate));
        const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.constData());
        ::close(fd);
    }
}

// The target as it exists now, when it does.
bool statTarget(const QString& target, struct stat* existing) {
    return ::stat(QFile::encodeName(target).constData(), existing) == 0;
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

QString WriteResult::message(const QString& path) const {
    return writeFailure(path, reason);
}

QString writeTarget(const QString& path) {
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    return info.exists() ? info.canonicalFilePath() : info.symLinkTarget();
}

Replacement::Replacement(const QString& path, Of what, Place place)
    : target_(writeTarget(path)), place_(place) {
    struct stat existing {};
    if (statTarget(target_, &existing)) {
        if (place_ == Place::OnlyIfFree) {
            status_ = failed(EEXIST);
            return;
        }
        if (S_ISDIR(existing.st_mode)) {
            status_ = failed(EISDIR);
            return;
        }
        if (!S_ISREG(existing.st_mode)) {
            status_ = {notRegularReason(), EINVAL};
            return;
        }
        if (what == Of::Output) {
            if (const QString input = outputIsInputReason(target_); !input.isEmpty()) {
                status_ = {input, EEXIST};
                return;
            }
        }
        // A file its owner made read-only is not replaced behind the owner's back.
        if (::access(QFile::encodeName(target_).constData(), W_OK) != 0) {
            status_ = failed(errno);
            return;
        }
    }
    const QFileInfo targetInfo(target_);
    const QString folder = targetInfo.absolutePath();
    removeLeftovers(folder, targetInfo.fileName());
    // A file without a name first (where the file system has them): a kill before the commit
    // then leaves nothing at all behind. Elsewhere (a FAT stick) a hidden file with a name of
    // its own, locked while it is written, so that the next write finds it a leftover.
    fd_ = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        QByteArray pattern =
            QFile::encodeName(folder) + '/' + temporaryPrefix(targetInfo.fileName()) + "XXXXXX";
        fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd_ >= 0)
            temporary_ = pattern;
    }
    if (fd_ < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) // the file is new: its folder is missing
            status_ = failed(ENOTDIR);
        else if (error == EACCES || error == EPERM)
            status_ = {QStringLiteral("В папке %1 нельзя создавать файлы")
                           .arg(QDir::toNativeSeparators(folder)),
                       error};
        else
            status_ = failed(error);
        return;
    }
    ::flock(fd_, LOCK_EX | LOCK_NB);
    sink_ = std::make_unique<Sink>(fd_);
}

Replacement::~Replacement() {
    if (fd_ >= 0)
        ::close(fd_);
    if (!committed_ && !temporary_.isEmpty())
        ::unlink(temporary_.constData());
}

FileSink& Replacement::sink() {
    return *sink_;
}

WriteResult Replacement::commit() {
    if (!status_)
        return status_;
    if (sink_->error() != 0)
        return status_ = failed(sink_->error());
    // The new file keeps the permissions and the owner of the one it replaces (the owner only
    // where the system lets us); a new one gets the usual permissions.
    struct stat existing {};
    const bool exists = statTarget(target_, &existing);
    const mode_t mode = exists ? (existing.st_mode & 07777) : (0666 & ~currentUmask());
    if (exists && ::fchown(fd_, existing.st_uid, existing.st_gid) != 0) {
        // Not ours to give away: the new file stays the writer's own.
    }
    if (::fchmod(fd_, mode) != 0 || ::fsync(fd_) != 0)
        return status_ = failed(errno);
    if (temporary_.isEmpty()) {
        if (const int error = giveName(); error != 0)
            return status_ = failed(error);
    }
    if (::rename(temporary_.constData(), QFile::encodeName(target_).constData()) != 0)
        return status_ = failed(errno);
    committed_ = true;
    // The replacement itself reaches the disk with its folder.
    if (const int folder = ::open(QFile::encodeName(QFileInfo(target_).absolutePath()).constData(),
                                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return {};
}

// Links the file without a name into the folder under a hidden name of its own, for the rename.
int Replacement::giveName() {
    const QFileInfo targetInfo(target_);
    const QByteArray prefix =
        QFile::encodeName(targetInfo.absolutePath()) + '/' + temporaryPrefix(targetInfo.fileName());
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = prefix;
        for (int i = 0; i < 6; ++i)
            name += kNameLetters[QRandomGenerator::global()->bounded(int(sizeof kNameLetters) - 1)];
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) ==
            0) {
            temporary_ = name;
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

int Replacement::release() {
    return std::exchange(fd_, -1);
}

WriteResult canWrite(const QString& path, Place place) {
    return Replacement(path, Replacement::Of::Output, place).status();
}

QString accessChangeReason(const QString& path) {
    Q_UNUSED(path);
    return {};
}

WriteResult writeWhole(const QString& path, const QByteArray& bytes, Place place) {
    return writeStreamed(
        path,
        [&bytes](FileSink& sink) {
            sink.write(bytes);
            return QString();
        },
        place);
}

WriteResult writeStreamed(const QString& path, const std::function<QString(FileSink&)>& fill,
                          Place place) {
    Replacement replacement(path, Replacement::Of::Output, place);
    if (!replacement.status())
        return replacement.status();
    if (const QString gaveUp = fill(replacement.sink()); !gaveUp.isEmpty())
        return {gaveUp, 0};
    return replacement.commit();
}

} // namespace platform::files
