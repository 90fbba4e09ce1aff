#pragma once
// diskview's command line (with --help and --version of every program) and start:
//   diskview [FILE]                   the window, with FILE loaded
//   diskview FILE --save-as OUT.txt   the save-as text of the main table, no window
//   diskview FILE --export OUT.pdf|OUT.csv   the report of the main table, no window

#include "platform/app/commandline.h"
#include "platform/app/programinfo.h"

#include <QString>
#include <QStringList>

namespace diskview {

// diskview's name, title "ЗОРБЕЛ" and version.
const platform::app::ProgramInfo& Program();

struct CommandLine : platform::app::CommandLine {
    QString archive;
    QString saveAs;
    QString exportTo;

    bool headless() const { return !saveAs.isEmpty() || !exportTo.isEmpty(); }
};

// args without the program name.
CommandLine ParseCommandLine(const QStringList& args);

// Writes the save-as text of FILE's main table; 0 on success, else 1 with a message on stderr.
int RunSaveAs(const QString& archive, const QString& out);

// The program after its set-up: the batch work of the line, or the windows in their order, the
// splash and the message loop; gives the exit status.
int Start(const CommandLine& line);

} // namespace diskview
