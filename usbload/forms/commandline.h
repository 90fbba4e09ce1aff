#pragma once
// usbload's command line (with --help and --version of every program) and start:
//   usbload [FILE.db]            the window, with FILE opened as "Открыть" opens it
//   usbload --download OUT.db    downloads the instrument's archive into OUT.db, no window
//   usbload FILE.db --export OUT.pdf|OUT.csv|OUT.xlsx   writes the report of FILE, no window

#include "platform/app/commandline.h"
#include "platform/app/programinfo.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace usbload {

class TForm1;

// usbload's name, title "ЗОРБЕЛ.04" and version.
const platform::app::ProgramInfo& Program();

struct CommandLine : platform::app::CommandLine {
    QString archive;    // the file to open
    QString downloadTo; // the file a headless download writes
    QString exportTo;   // the report file a headless export writes

    bool headless() const { return !downloadTo.isEmpty() || !exportTo.isEmpty(); }
};

// args without the program name.
CommandLine ParseCommandLine(const QStringList& args);

// The start of the windowed program, in its order: the splash, modal for `splashInterval` ms and
// then freed; the program's title; the main window with its dialogs, maximised; then the file of
// the command line, if any. The caller runs the message loop.
std::unique_ptr<TForm1> StartWindows(const CommandLine& line, int splashInterval);

// The program after its set-up: the batch work of the line, or the windows and the message loop;
// gives the exit status.
int Start(const CommandLine& line);

} // namespace usbload
