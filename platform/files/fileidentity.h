#pragma once
// Which file a descriptor or a name stands for: two names, or a name and an open descriptor, are
// the same file when their identities are equal. A write checks that the name it was given still
// names the file the program opened (a stick pulled and another mounted at its place, a table
// replaced by another program), so that it never writes over a file the user did not open.
//
// On POSIX systems the identity is the device and the inode number; on Windows it will be the
// volume's serial number and the file index. The identity of a file on a removable medium need not
// survive the medium's next mounting: compare identities within one run only.

#include <QString>
#include <QtGlobal>
#include <optional>

namespace platform::files {

struct FileIdentity {
    quint64 device = 0;
    quint64 index = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file open as `fd`; empty when the system cannot tell (a medium gone).
std::optional<FileIdentity> identityOf(int fd);

// The identity of the file `path` names, links followed; empty when there is none.
std::optional<FileIdentity> identityAt(const QString& path);

} // namespace platform::files
