#pragma once
// The start-up every program shares. A program's main() reads:
//
//   int main(int argc, char** argv) {
//       const prog::CommandLine line = prog::ParseCommandLine(platform::app::Arguments(argc,
//       argv)); if (line.answered())
//           return line.answer(); // --help, --version or a usage fault; no display is touched
//       platform::app::Application app(argc, argv, prog::Program(),
//                                      line.headless() ? platform::app::Mode::Headless
//                                                      : platform::app::Mode::Windowed);
//       if (line.headless())
//           return prog::RunBatch(line); // prints only the program's own messages
//       ... create the windows, show the splash (a platform::app::SplashWindow) modally ...
//       return app.exec();
//   }
//
// prog::Program() gives the program's name, title and version (ZORB_PROGRAM_VERSION, set per
// program by zorb_program_version() in the top-level CMakeLists.txt); prog::ParseCommandLine
// declares the program's file and options to a platform::app::CommandLineParser (commandline.h).
// The splash and the about box are splashwindow.h and aboutbox.h.

#include "platform/app/programinfo.h"

#include <QStringList>
#include <QTranslator>
#include <memory>

class QApplication;
class QTemporaryDir;

namespace platform::app {

enum class Mode { Windowed, Headless };

// argv without the program name, in the local encoding of file names.
QStringList Arguments(int argc, char** argv);

// Loads Qt's own Russian texts (standard buttons, file and print dialogs) into `translator` and
// installs it; false when the translation file is missing (the texts then stay English).
bool InstallQtTranslations(QTranslator& translator);

class Application {
public:
    // Headless: no display is needed (the offscreen platform) and Qt says nothing about a missing
    // runtime folder, so that a batch run shows the program's own messages only.
    Application(int& argc, char** argv, const ProgramInfo& program, Mode mode);
    ~Application();

    int exec();

private:
    std::unique_ptr<QTemporaryDir> runtimeDir_; // outlives the application that uses it
    std::unique_ptr<QApplication> app_;
    QTranslator qtTexts_;
};

} // namespace platform::app
