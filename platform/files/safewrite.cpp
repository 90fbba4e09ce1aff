#include "platform/files/safewrite.h"

#include "platform/files/fileerror.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::files {

namespace {

class DescriptorSink final : public FileSink {
public:
    explicit DescriptorSink(int fd) : fd_(fd) {}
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

WriteResult failed(int error) {
    return {reasonText(error), error};
}

mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

QString WriteResult::message(const QString& path) const {
    return writeFailure(path, reason);
}

QString writeTarget(const QString& path) {
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    return info.exists() ? info.canonicalFilePath() : info.symLinkTarget();
}

WriteResult writeWhole(const QString& path, const QByteArray& bytes) {
    return writeStreamed(path, [&bytes](FileSink& sink) {
        sink.write(bytes);
        return QString();
    });
}

WriteResult writeStreamed(const QString& path, const std::function<QString(FileSink&)>& fill) {
    const QString target = writeTarget(path);
    const QByteArray targetName = QFile::encodeName(target);
    struct stat existing {};
    const bool exists = ::stat(targetName.constData(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        return failed(EISDIR);
    if (exists && !S_ISREG(existing.st_mode))
        return {QStringLiteral("Это не обычный файл, а устройство или канал"), EINVAL};

    const QFileInfo targetInfo(target);
    QTemporaryFile temporary(targetInfo.absolutePath() + QStringLiteral("/.") +
                             targetInfo.fileName() + QStringLiteral(".XXXXXX"));
    errno = 0;
    if (!temporary.open()) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) // the file is new: its folder is missing
            return failed(ENOTDIR);
        if (error == EACCES || error == EPERM)
            return {QStringLiteral("В папке %1 нельзя создавать файлы")
                        .arg(QDir::toNativeSeparators(targetInfo.absolutePath())),
                    error};
        return failed(error);
    }
    const int fd = temporary.handle();
    DescriptorSink sink(fd);
    const QString gaveUp = fill(sink);
    if (!gaveUp.isEmpty())
        return {gaveUp, 0};
    if (sink.error() != 0)
        return failed(sink.error());
    // The new file keeps the permissions of the one it replaces; a new one gets the usual ones.
    const mode_t mode = exists ? (existing.st_mode & 07777) : (0666 & ~currentUmask());
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)
        return failed(errno);
    const QByteArray temporaryName = QFile::encodeName(temporary.fileName());
    temporary.setAutoRemove(false);
    temporary.close();
    if (::rename(temporaryName.constData(), targetName.constData()) != 0) {
        const int error = errno;
        ::unlink(temporaryName.constData());
        return failed(error);
    }
    // The replacement itself reaches the disk with its folder.
    if (const int folder = ::open(QFile::encodeName(targetInfo.absolutePath()).constData(),
                                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return {};
}

} // namespace platform::files
