#include "platform/files/inputfile.h"

#include "platform/files/fileerror.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::files {

QString notRegularReason() {
    return QStringLiteral("Это не обычный файл, а устройство или канал");
}

QString openRegularFile(QFile& file, QIODevice::OpenMode mode, int* error) {
    if (error)
        *error = 0;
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
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const bool folder = S_ISDIR(info.st_mode);
        ::close(fd);
        return folder ? reasonText(EISDIR) : notRegularReason();
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return file.errorString();
    }
    return {};
}

bool sameFile(const QString& first, const QString& second) {
    struct stat a {}, b {};
    return ::stat(QFile::encodeName(first).constData(), &a) == 0 &&
           ::stat(QFile::encodeName(second).constData(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

QString outputIsInput(const QString& output, const QString& input) {
    if (!sameFile(output, input))
        return {};
    return writeFailure(output,
                        QStringLiteral("это тот же файл, что и исходный файл %1").arg(input));
}

} // namespace platform::files
