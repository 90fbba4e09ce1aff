#pragma once
// What the POSIX side of the safe write shares between its sources (safewrite_posix.cpp,
// writeplace_posix.cpp, fileaccess_posix.cpp). Not for the programs.

#include "platform/files/safewrite.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace platform::files {

namespace posix {

WriteResult failed(int error);

// A descriptor closed with its owner.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept;
    ~Descriptor();
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace posix

// Where a write to a path puts its file: the folder, held open from the walk on so that a link
// planted in the path later cannot turn the write elsewhere, and the name in it. A link met on the
// way (the file's own name too, with `followLast`) is followed only where the kernel's rule for
// links in shared folders lets it be followed (see mayFollowLink).
struct WritePlace {
    posix::Descriptor folder; // O_PATH; invalid when `refusal` says why
    QByteArray folderPath;    // as walked, without links: empty for the current folder
    QByteArray name;
    bool followedLink = false;
    WriteResult refusal;
    QString path() const;       // the folder and the name: what a user sees
    QString folderText() const; // "папке X" or "текущей папке"
    QByteArray pathOf(const QByteArray& name) const;
};
WritePlace locateForWrite(const QString& path, bool followLast);

namespace posix {

// The kernel's rule for following a link (fs.protected_symlinks): in a folder that is sticky and
// everybody may write to (like /tmp) only a link of the writer's own or of the folder's owner.
bool mayFollowLink(const struct stat& link, const struct stat& folder);

// What makes an existing file shared: its owner and group, its mode, its ACL and its user.*
// extended attributes (not our mark).
struct FileAccess {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    std::optional<QByteArray> acl; // system.posix_acl_access as the kernel stores it
    std::vector<std::pair<QByteArray, QByteArray>> attributes;
};

// Reads the access of the regular file `name` in `folder` (`info` its stat); false with `reason`
// when its attributes cannot be read (then nobody can promise to keep them).
bool readAccess(int folder, const QByteArray& name, const struct stat& info, FileAccess* access,
                QString* reason);

// Gives the new file `fd` what `access` holds; the reason it could not (an empty text when it
// did), in the user's words.
QString giveAccess(int fd, const FileAccess& access);

} // namespace posix

} // namespace platform::files
