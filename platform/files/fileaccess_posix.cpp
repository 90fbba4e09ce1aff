// A new file that replaces a shared one takes over what makes that one shared: owner and group,
// mode, ACL and the user.* extended attributes. The ACL is copied as the kernel stores it
// (system.posix_acl_access), which needs no ACL library; it is set after the mode, because a
// chmod of a file with an ACL changes the ACL's mask. What the new file cannot take over is
// said, never silently widened or narrowed.

#include "platform/files/posixfiles.h"

#include "platform/files/fileerror.h"
#include "platform/files/temporaryname.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform::files::posix {

namespace {

constexpr char kAcl[] = "system.posix_acl_access";

// The user.* attribute names that `list` (an llistxattr or flistxattr) gives, our mark left out;
// none where the file system has no attributes.
template <typename List> std::optional<QByteArrayList> userAttributeNames(const List& list) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        const ssize_t size = list(nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP ? std::optional<QByteArrayList>(QByteArrayList())
                                    : std::nullopt;
        QByteArray buffer(size, '\0');
        const ssize_t listed = list(buffer.data(), buffer.size());
        if (listed < 0 && errno == ERANGE) // one was added meanwhile
            continue;
        if (listed < 0)
            return std::nullopt;
        QByteArrayList names;
        for (const QByteArray& name : buffer.left(listed).split('\0')) {
            if (name.startsWith("user.") && name != kTemporaryMark)
                names.append(name);
        }
        return names;
    }
    errno = ERANGE;
    return std::nullopt;
}

// The value `get` (an lgetxattr or fgetxattr of one name) gives; errno says why there is none.
template <typename Get> std::optional<QByteArray> attributeValue(const Get& get) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        const ssize_t size = get(nullptr, 0);
        if (size < 0)
            return std::nullopt;
        QByteArray value(size, '\0');
        const ssize_t read = get(value.data(), value.size());
        if (read < 0 && errno == ERANGE)
            continue;
        if (read < 0)
            return std::nullopt;
        value.truncate(read);
        return value;
    }
    errno = ERANGE;
    return std::nullopt;
}

QString userName(uid_t uid) {
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return QFile::decodeName(found->pw_name);
    return QString::number(uid);
}

QString groupName(gid_t gid) {
    group entry{};
    group* found = nullptr;
    char buffer[4096];
    if (::getgrgid_r(gid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return QFile::decodeName(found->gr_name);
    return QString::number(gid);
}

// The mode as `ls -l` shows it: rw-r-----.
QString modeText(mode_t mode) {
    QString text = QStringLiteral("rwxrwxrwx");
    for (int bit = 0; bit < 9; ++bit) {
        if (!(mode & (0400 >> bit)))
            text[bit] = QLatin1Char('-');
    }
    const auto special = [&](int at, mode_t flag, char set, char unset) {
        if (mode & flag)
            text[at] = QLatin1Char(text[at] == QLatin1Char('-') ? unset : set);
    };
    special(2, S_ISUID, 's', 'S');
    special(5, S_ISGID, 's', 'S');
    special(8, S_ISVTX, 't', 'T');
    return text;
}

QString ownerChange(uid_t owner, uid_t newOwner) {
    return QStringLiteral("файл принадлежит пользователю %1, новый файл принадлежал бы %2")
        .arg(userName(owner), newOwner == ::geteuid()
                                  ? QStringLiteral("вам")
                                  : QStringLiteral("пользователю ") + userName(newOwner));
}

QString groupChange(gid_t group, gid_t newGroup) {
    return QStringLiteral("файл принадлежит группе %1, новый файл принадлежал бы группе %2")
        .arg(groupName(group), groupName(newGroup));
}

QString modeChange(mode_t mode, mode_t newMode) {
    return QStringLiteral("права доступа к файлу %1 не сохранились бы, у нового файла они были "
                          "бы %2")
        .arg(modeText(mode), modeText(newMode));
}

QString aclLost(int error) {
    return QStringLiteral("список доступа (ACL) файла не сохранился бы в новом файле: %1")
        .arg(reasonText(error));
}

QString attributesLost(int error) {
    return QStringLiteral("расширенные атрибуты файла не сохранились бы в новом файле: %1")
        .arg(reasonText(error));
}

} // namespace

bool readAccess(int folder, const QByteArray& name, const struct stat& info, FileAccess* access,
                QString* reason) {
    access->owner = info.st_uid;
    access->group = info.st_gid;
    access->mode = info.st_mode & 07777;
    access->acl.reset();
    access->attributes.clear();
    // There are no *xattrat calls: the file's name through the folder's descriptor, not followed.
    const QByteArray path = "/proc/self/fd/" + QByteArray::number(folder) + '/' + name;
    const std::optional<QByteArrayList> names = userAttributeNames(
        [&](char* buffer, size_t size) { return ::llistxattr(path.constData(), buffer, size); });
    if (!names) {
        *reason = attributesLost(errno);
        return false;
    }
    for (const QByteArray& attribute : *names) {
        const std::optional<QByteArray> value = attributeValue([&](void* buffer, size_t size) {
            return ::lgetxattr(path.constData(), attribute.constData(), buffer, size);
        });
        if (value)
            access->attributes.emplace_back(attribute, *value);
        else if (errno != ENODATA) { // not one removed meanwhile: one we may not read
            *reason = attributesLost(errno);
            return false;
        }
    }
    access->acl = attributeValue([&](void* buffer, size_t size) {
        return ::lgetxattr(path.constData(), kAcl, buffer, size);
    });
    if (!access->acl && errno != ENODATA && errno != ENOTSUP) {
        *reason = aclLost(errno);
        return false;
    }
    return true;
}

QString giveAccess(int fd, const FileAccess& access) {
    struct stat now {};
    if (::fstat(fd, &now) != 0)
        return reasonText(errno);
    // Root keeps both; an owner may give his file a group he belongs to, nobody else's.
    if (now.st_uid != access.owner) {
        if (::fchown(fd, access.owner, access.group) != 0)
            return ownerChange(access.owner, now.st_uid);
    } else if (now.st_gid != access.group &&
               ::fchown(fd, static_cast<uid_t>(-1), access.group) != 0) {
        return groupChange(access.group, now.st_gid);
    }
    // The attributes before the mode: the file is still writable for its maker.
    const std::optional<QByteArrayList> present = userAttributeNames(
        [&](char* buffer, size_t size) { return ::flistxattr(fd, buffer, size); });
    if (!present)
        return attributesLost(errno);
    for (const QByteArray& name : *present) {
        const bool kept =
            std::any_of(access.attributes.begin(), access.attributes.end(),
                        [&](const auto& attribute) { return attribute.first == name; });
        if (!kept && ::fremovexattr(fd, name.constData()) != 0 && errno != ENODATA)
            return attributesLost(errno);
    }
    for (const auto& [name, value] : access.attributes) {
        if (::fsetxattr(fd, name.constData(), value.constData(), value.size(), 0) != 0)
            return attributesLost(errno);
    }
    if (::fchmod(fd, access.mode) != 0)
        return modeChange(access.mode, now.st_mode & 07777);
    // A new file in a folder with a default ACL has one of its own that the old file had not.
    if (access.acl) {
        if (::fsetxattr(fd, kAcl, access.acl->constData(), access.acl->size(), 0) != 0)
            return aclLost(errno);
    } else if (::fremovexattr(fd, kAcl) != 0 && errno != ENODATA && errno != ENOTSUP) {
        return aclLost(errno);
    }
    // What the system quietly left otherwise (a set-group-ID bit dropped for a group not ours).
    if (::fstat(fd, &now) != 0)
        return reasonText(errno);
    if (now.st_uid != access.owner)
        return ownerChange(access.owner, now.st_uid);
    if (now.st_gid != access.group)
        return groupChange(access.group, now.st_gid);
    if ((now.st_mode & 07777) != access.mode)
        return modeChange(access.mode, now.st_mode & 07777);
    return {};
}

} // namespace platform::files::posix
