#pragma once
// Finding "archive.bin" on the instrument's disk: the first drive root that holds the file wins,
// whatever kind of drive it is and however the disk spells the name.

#include <QString>
#include <QStringList>

namespace diskview {

inline const QString kArchiveFileName = QStringLiteral("archive.bin");

// Clears the list and fills it with the root of every drive the system reports, in its order.
void ListDrives(QStringList& list);

// The path of the file `name` on the first root that holds it, found without regard to case as
// the instrument's FAT disk may show "ARCHIVE.BIN"; empty when no root does. A root holding the
// name in both spellings gives the exact one.
QString FindOnDrives(const QString& name);
QString FindOnDrives(const QString& name, const QStringList& roots);

} // namespace diskview
