#pragma once
// The roots of the drives the system reports, in the system's order: the logical drives on
// Windows ("C:\"), the mounted volumes elsewhere ("/", "/media/user/ZORBEL/"), so that an
// instrument that shows itself as a disk is found wherever it is mounted.

#include <QStringList>
#include <optional>

namespace platform {

QStringList logicalDriveRoots();

// Tests put folders of their own in place of the drives; nullopt gives the system's list again.
void overrideLogicalDriveRoots(std::optional<QStringList> roots);

} // namespace platform
