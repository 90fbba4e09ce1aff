/*
 * Answers three questions from the process's effective user and groups, for telling a user why a
 * device node cannot be opened: whether the node may be read and written, which group would grant
 * that, and what this user is called.
 */
#include "platform/devices/nodeaccess.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

NodeAccess CheckNodeAccess(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // AT_EACCESS: with the effective ids, as open() checks them.
    if (::faccessat(AT_FDCWD, name.constData(), R_OK | W_OK, AT_EACCESS) == 0)
        return NodeAccess::Permitted;
    // Only a missing node or a refusal from the rights gets its own answer; any other error counts
    // as Permitted, so the user is not told about rights that may not be the cause.
    switch (errno) {
    case ENOENT:
    case ENOTDIR:
        return NodeAccess::Missing;
    case EACCES:
        return NodeAccess::Refused;
    default:
        return NodeAccess::Permitted;
    }
}

QString NodeGroup(const QString& path) {
    struct stat node {};
    if (::stat(QFile::encodeName(path).constData(), &node) != 0 || node.st_gid == 0 ||
        (node.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP))
        return {};
    const group* owner = ::getgrgid(node.st_gid);
    return owner ? QString::fromLocal8Bit(owner->gr_name) : QString();
}

QString UserName() {
    if (const passwd* user = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(user->pw_name);
    // With no password entry for the effective user, the numeric id stands in as the name.
    return QString::number(::geteuid());
}

} // namespace platform
