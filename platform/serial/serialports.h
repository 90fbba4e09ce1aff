#pragma once
// The serial ports the system lists, in a stable order: /dev/ttyS*, then /dev/ttyUSB*, then
// /dev/ttyACM*, each by number. Pseudo-terminals are never listed; a port named by its path is
// opened as it is.

#include <QStringList>

namespace platform {

QStringList ListSerialPorts();
// The same order for any list of port paths.
QStringList SortSerialPorts(QStringList paths);

} // namespace platform
