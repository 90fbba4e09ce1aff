#pragma once
// The roots of the drives the system reports, in the system's order: the logical drives on
// Windows ("C:\"), the mounted volumes elsewhere ("/", "/media/user/ZORBEL/"), so that an
// instrument that shows itself as a disk is found wherever it is mounted.

#include <QStringList>
#include <optional>

namespace platform {

QStringList logicalDriveRoots();

// Folders of a test's own in place of the drives, for one scope; the list before comes back
// when the scope ends, also when the test fails half way.
class DriveRootsScope {
public:
    explicit DriveRootsScope(QStringList roots);
    ~DriveRootsScope();
    Q_DISABLE_COPY(DriveRootsScope)
    void set(QStringList roots); // other folders within the same scope

private:
    std::optional<QStringList> previous_;
};

} // namespace platform
