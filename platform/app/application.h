#pragma once
// The start-up every program shares. A program's main() is one call:
//
//   int main(int argc, char** argv) {
//       return platform::app::Run(argc, argv, prog::Program(), prog::ParseCommandLine,
//       prog::Start);
//   }
//
// - prog::Program() gives the program's name, title and version (kProgramVersion of
//   programversion.h, set per program by zorb_program_version() in the top-level CMakeLists.txt).
// - prog::ParseCommandLine(args) declares the program's file and options to a
//   platform::app::CommandLineParser and returns the program's own CommandLine (derived from
//   platform::app::CommandLine, with a headless() that says whether the line asks for batch work).
// - prog::Start(line) runs the batch work, or creates the windows, shows the splash (derived
//   from platform::app::SplashWindow) modally and returns QApplication::exec().
// --help, --version and usage faults are answered before anything of the GUI starts. The about
// box derives from platform::app::AboutBox.

#include "platform/app/programinfo.h"

#include <QStringList>
#include <QTranslator>
#include <memory>

class QApplication;
class QTemporaryDir;
class QWidget;

namespace platform::app {

enum class Mode { Windowed, Headless };

// argv without the program name, in the local encoding of file names.
QStringList Arguments(int argc, char** argv);

// The fault of an argument whose bytes are not text of the system's encoding (a file name made
// elsewhere): Qt would open or write a file of another name, so the program refuses it, naming
// it with its odd bytes escaped ("new\xff.db"). Empty when every argument is fine.
QString ForeignArgumentFault(int argc, char** argv);

// Loads Qt's own Russian texts (standard buttons, file and print dialogs) into `translator` and
// installs it; false when the translation file is missing (the texts then stay English).
bool InstallQtTranslations(QTranslator& translator);

// The application object with everything the programs set up alike: name, version, the title of
// message boxes, Qt's Russian texts and the user's locale for numbers.
class Application {
public:
    // Headless: no display is needed (the offscreen platform) and Qt says nothing about a missing
    // runtime folder, so that a batch run shows the program's own messages only.
    Application(int& argc, char** argv, const ProgramInfo& program, Mode mode);
    ~Application();
    Q_DISABLE_COPY(Application)

private:
    std::unique_ptr<QTemporaryDir> runtimeDir_; // outlives the application that uses it
    std::unique_ptr<QApplication> app_;
    QTranslator qtTexts_;
};

// Shows a main window maximised. Its normal geometry is the screen's working area too, so that
// the window fills the screen where no window manager maximises it.
void ShowMaximised(QWidget& window);

// Places a window in the middle of the working area of its screen (the primary one before it is
// shown).
void CentreOnScreen(QWidget& window);

// A program's main(): answers --help, --version and usage faults, or sets the application up
// (headless when the line asks for batch work) and returns what `start` returns.
template <class Line>
int Run(int argc, char** argv, const ProgramInfo& program, Line (*parse)(const QStringList&),
        int (*start)(const Line&)) {
    Line line = parse(Arguments(argc, argv));
    if (const QString fault = ForeignArgumentFault(argc, argv); !fault.isEmpty())
        line.fail(fault);
    if (line.answered())
        return line.answer();
    Application app(argc, argv, program, line.headless() ? Mode::Headless : Mode::Windowed);
    return start(line);
}

} // namespace platform::app
