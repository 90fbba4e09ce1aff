#pragma once
// Whether this process may read and write a device node (a serial port, a hidraw node), for
// telling a user why an instrument that is there cannot be opened. The node's mode and owner
// decide, with the process's effective user and groups, as they decide for open().

#include <QString>

namespace platform {

enum class NodeAccess {
    Permitted, // the rights do not stand in the way (an open may still fail otherwise: busy)
    Missing,   // no such node
    Refused,   // the node is there; this user may not read and write it
};

NodeAccess CheckNodeAccess(const QString& path);

// The group whose members may read and write the node ("dialout" for a serial port on Debian);
// empty when joining a group would not help: the node gives its group no such rights, or the
// group is root's.
QString NodeGroup(const QString& path);

// The name of the user this process runs as.
QString UserName();

} // namespace platform
