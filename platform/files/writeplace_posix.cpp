// The walk from a path to the folder a write puts its file in, one name at a time, with the links
// on the way checked as the kernel checks them where fs.protected_symlinks is on. We cannot count
// on that setting (it is off on some systems), and a program that resolves a link itself (to
// replace the file it names rather than the link) bypasses the kernel's check anyway.

#include "platform/files/posixfiles.h"

#include "platform/files/fileerror.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <unistd.h>

namespace platform::files {

using posix::Descriptor;
using posix::failed;

namespace {

constexpr int kMaxLinks = 40; // as the kernel's ELOOP

// The names of `path`, in order; a trailing "/" makes the last name "." (a folder is meant).
std::deque<QByteArray> namesOf(const QByteArray& path) {
    std::deque<QByteArray> names;
    for (const QByteArray& name : path.split('/')) {
        if (!name.isEmpty())
            names.push_back(name);
    }
    if (path.endsWith('/') && !names.empty())
        names.push_back(".");
    return names;
}

QByteArray joined(bool absolute, const QByteArrayList& folders, const QByteArray& name) {
    QByteArray path = absolute ? QByteArray("/") : QByteArray();
    for (const QByteArray& folder : folders)
        path += folder + '/';
    return path + name;
}

// The target of the link `name` in `folder`.
bool readLink(int folder, const QByteArray& name, QByteArray* target) {
    for (qsizetype size = 256; size <= 1 << 20; size *= 4) {
        QByteArray buffer(size, Qt::Uninitialized);
        const ssize_t length = ::readlinkat(folder, name.constData(), buffer.data(), size);
        if (length < 0)
            return false;
        if (length < size) {
            *target = buffer.left(length);
            return true;
        }
    }
    errno = ENAMETOOLONG;
    return false;
}

WriteResult linkRefused(const QByteArray& link, bool last) {
    const QString path = QDir::toNativeSeparators(QFile::decodeName(link));
    return {(last ? QStringLiteral("Файл %1 — ссылка, созданная другим пользователем в общей "
                                   "папке: запись через нее запрещена")
                  : QStringLiteral("Папка %1 — ссылка, созданная другим пользователем в общей "
                                   "папке: запись через нее запрещена"))
                .arg(path),
            EACCES};
}

} // namespace

WriteResult posix::failed(int error) {
    return {reasonText(error), error};
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

Descriptor::~Descriptor() {
    if (fd_ >= 0)
        ::close(fd_);
}

QByteArray WritePlace::pathOf(const QByteArray& file) const {
    if (folderPath.isEmpty())
        return file;
    return folderPath.endsWith('/') ? folderPath + file : folderPath + '/' + file;
}

QString WritePlace::path() const {
    return QDir::toNativeSeparators(QFile::decodeName(pathOf(name)));
}

QString WritePlace::folderText() const {
    if (folderPath.isEmpty())
        return QStringLiteral("текущей папке");
    return QStringLiteral("папке ") + QDir::toNativeSeparators(QFile::decodeName(folderPath));
}

bool posix::mayFollowLink(const struct stat& link, const struct stat& folder) {
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

// The folders are opened one by one without following links (O_NOFOLLOW), each relative to the
// one before: a relative path stays relative to the current folder, whatever bytes its name has
// (Qt would make it absolute through a UTF-8 decoding of the current folder's name).
WritePlace locateForWrite(const QString& path, bool followLast) {
    WritePlace place;
    const QByteArray bytes = QFile::encodeName(path);
    std::deque<QByteArray> names = namesOf(bytes);
    if (names.empty()) {
        place.refusal = failed(bytes.isEmpty() ? ENOENT : EISDIR);
        return place;
    }
    bool absolute = bytes.startsWith('/');
    Descriptor folder(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    QByteArrayList folders; // entered so far, none of them a link
    int links = 0;
    while (folder) {
        const QByteArray name = names.front();
        names.pop_front();
        const bool last = names.empty();
        if (name == "." || name == "..") {
            if (last) {
                place.refusal = failed(EISDIR);
                return place;
            }
            if (name == ".")
                continue;
            // The physical parent: every folder entered is a real one, so its name may go.
            folder = Descriptor(::openat(folder.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!folder)
                break;
            if (!folders.isEmpty() && folders.last() != "..")
                folders.removeLast();
            else if (!absolute)
                folders.append("..");
            continue;
        }
        struct stat info {};
        if (::fstatat(folder.get(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            const int error = errno;
            if (error == ENOENT && last) {
                place.name = name; // a new file
                break;
            }
            place.refusal = failed(error == ENOENT ? ENOTDIR : error);
            return place;
        }
        if (S_ISLNK(info.st_mode) && (!last || followLast)) {
            struct stat folderInfo {};
            if (++links > kMaxLinks || ::fstat(folder.get(), &folderInfo) != 0) {
                place.refusal = failed(links > kMaxLinks ? ELOOP : errno);
                return place;
            }
            if (!posix::mayFollowLink(info, folderInfo)) {
                place.refusal = linkRefused(joined(absolute, folders, name), last);
                return place;
            }
            QByteArray target;
            if (!readLink(folder.get(), name, &target)) {
                place.refusal = failed(errno);
                return place;
            }
            if (target.startsWith('/')) {
                folder = Descriptor(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (!folder)
                    break;
                folders.clear();
                absolute = true;
            }
            std::deque<QByteArray> through = namesOf(target);
            if (through.empty()) // a link to "/"
                through.push_back(".");
            names.insert(names.begin(), through.begin(), through.end());
            place.followedLink = true;
            continue;
        }
        if (last) {
            place.name = name;
            break;
        }
        if (!S_ISDIR(info.st_mode)) {
            place.refusal = failed(ENOTDIR);
            return place;
        }
        // A folder swapped for a link since the look above is not entered (O_NOFOLLOW).
        Descriptor next(::openat(folder.get(), name.constData(),
                                 O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next) {
            const int error = errno;
            place.refusal = failed(error == ELOOP || error == ENOENT ? ENOTDIR : error);
            return place;
        }
        folder = std::move(next);
        folders.append(name);
    }
    if (!folder) { // the errno of the open that failed
        place.refusal = failed(errno);
        return place;
    }
    place.folder = std::move(folder);
    place.folderPath = joined(absolute, folders, {});
    if (place.folderPath.size() > 1 && place.folderPath.endsWith('/'))
        place.folderPath.chop(1);
    return place;
}

} // namespace platform::files
