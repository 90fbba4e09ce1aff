#pragma once
// Finding "archive.bin" on the instrument's disk: the first drive root that holds the file wins,
// whatever kind of drive it is.

#include <QString>
#include <QStringList>

namespace diskview {

inline const QString kArchiveFileName = QStringLiteral("archive.bin");

// Clears the list and fills it with the root of every drive the system reports, in its order.
void ListDrives(QStringList& list);

// root + name for the first root where that names an existing file; empty when none does.
QString FindOnDrives(const QString& name);
QString FindOnDrives(const QString& name, const QStringList& roots);

} // namespace diskview
