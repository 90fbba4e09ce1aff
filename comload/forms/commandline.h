#pragma once
// comload's command line:
//   comload [TABLE.db]                        the window
//   comload --receive IMAGE.bin [--port PORT] downloads the instrument's image, no window
//   comload --create TABLE.db [--port PORT | --image IMAGE.bin [--generation G]
//           [--software-version NNNNNN]]        "Создать" without a window
//   comload TABLE.db --append [...the same]     "Дополнить" without a window

#include "comload/forms/tablebatch.h"

#include <QString>
#include <QStringList>

namespace comload {

struct CommandLine {
    QString table;     // the table to open in the window
    QString receiveTo; // the image file a headless download writes
    QString port;      // a port named by its path; empty: the ports are searched
    QString error;     // a usage fault
    TableBatch batch;  // "Создать" or "Дополнить" without a window

    bool headless() const { return !receiveTo.isEmpty() || batch.requested(); }
};

// args without the program name.
CommandLine ParseCommandLine(const QStringList& args);
QString Usage();

} // namespace comload
