#pragma once
// diskview's command line:
//   diskview [FILE]                   the window, with FILE loaded
//   diskview FILE --save-as OUT.txt   the save-as text of the main table, no window
//   diskview FILE --export OUT.pdf|OUT.csv   the report of the main table, no window

#include <QString>
#include <QStringList>

namespace diskview {

struct CommandLine {
    QString archive;
    QString saveAs;
    QString exportTo;
    QString error; // a usage fault

    bool headless() const { return !saveAs.isEmpty() || !exportTo.isEmpty(); }
};

// args without the program name.
CommandLine ParseCommandLine(const QStringList& args);
QString Usage();

// Writes the save-as text of FILE's main table; 0 on success, else 1 with a message on stderr.
int RunSaveAs(const QString& archive, const QString& out);

} // namespace diskview
