#pragma once
// What a program tells the shared start-up about itself.

#include <QString>

namespace platform::app {

struct ProgramInfo {
    QString name;    // "diskview": the executable, the application name, the --help and --version
    QString title;   // "ЗОРБЕЛ": the application title, the caption of boxes that name none
    QString version; // "1.1.0": from the build (kProgramVersion), never written in a form
};

} // namespace platform::app
