#pragma once
// comload's command line (with --help and --version of every program) and start:
//   comload [TABLE.db]                        the window
//   comload --receive IMAGE.bin [--port PORT] downloads the instrument's image, no window
//   comload --create TABLE.db [--port PORT | --image IMAGE.bin [--generation G]
//           [--software-version NNNNNN]]        "Создать" without a window
//   comload TABLE.db --append [...the same]     "Дополнить" without a window
//   comload TABLE.db --stats section|construction --groups A[,B,…] [--tab 1..6] [--r R] [--st ST]
//                                               "Расчет S && V" without a window
//   comload TABLE.db --export OUT.pdf|OUT.xls|OUT.xlsx|OUT.csv [--tab 1..6]
//                                               the report of a tab without a window

#include "comload/session/headlessstats.h"
#include "comload/session/tablebatch.h"
#include "platform/app/commandline.h"
#include "platform/app/programinfo.h"

#include <QString>
#include <QStringList>

namespace comload {

// comload's name, title "ЗОРБЕЛ" and version.
const platform::app::ProgramInfo& Program();

struct CommandLine : platform::app::CommandLine {
    QString table;       // the table to open in the window
    QString receiveTo;   // the image file a headless download writes
    QString port;        // a port named by its path; empty: the ports are searched
    TableBatch batch;    // "Создать" or "Дополнить" without a window
    StatsBatch stats;    // "Расчет S && V" without a window
    QString exportTo;    // the report file of --export
    QString exportTable; // the table it reports
    QString exportTab;   // "1".."6"; empty: the first tab shown

    bool headless() const {
        return !receiveTo.isEmpty() || batch.requested() || stats.requested() ||
               !exportTo.isEmpty();
    }
};

// args without the program name.
CommandLine ParseCommandLine(const QStringList& args);

// The program after its set-up: the batch work of the line, or the main window and the message
// loop; gives the exit status.
int Start(const CommandLine& line);

} // namespace comload
