#pragma once
// The names the safe write gives its new files while they are written, and how a leftover of a
// killed write is told from a user's file. Not for the programs: the safe write and its tests.
//
// A new file is ".zorb~" + 10 random letters and digits + 3 letters of a check code computed
// from them: 19 bytes whatever the target's name (a target of 255 bytes is legal; its name and a
// suffix would not be), and no name a user types passes the check by accident. Where the file
// system has extended attributes the file also carries kTemporaryMark until it takes its place.

#include <QByteArray>
#include <QByteArrayView>

namespace platform::files {

inline constexpr char kTemporaryMark[] = "user.zorb.temporary";

// A fresh name of our pattern, random part and check code.
QByteArray newTemporaryName();

// Whether `name` is of our pattern and its check code matches.
bool isTemporaryName(QByteArrayView name);

// For the tests: every new file gets a name from the start, as on a file system without files
// that have none (FAT), so that that path is tried on any disk.
void setNamedNewFilesOnly(bool on);
bool namedNewFilesOnly();

} // namespace platform::files
