#pragma once
// usbload's command line and start:
//   usbload [FILE.db]            the window, with FILE opened as "Открыть" opens it
//   usbload --download OUT.db    downloads the instrument's archive into OUT.db, no window
//   usbload FILE.db --export OUT.pdf|OUT.csv|OUT.xlsx   writes the report of FILE, no window

#include <QString>
#include <QStringList>
#include <memory>

namespace usbload {

class TForm1;

struct CommandLine {
    QString archive;    // the file to open
    QString downloadTo; // the file a headless download writes
    QString exportTo;   // the report file a headless export writes
    QString error;      // a usage fault

    bool headless() const { return !downloadTo.isEmpty() || !exportTo.isEmpty(); }
};

// args without the program name.
CommandLine ParseCommandLine(const QStringList& args);
QString Usage();

// The start of the windowed program, in its order: the splash, modal for `splashInterval` ms and
// then freed; the program's title; the main window with its dialogs, maximised; then the file of
// the command line, if any. The caller runs the message loop.
std::unique_ptr<TForm1> StartWindows(const CommandLine& line, int splashInterval);

} // namespace usbload
