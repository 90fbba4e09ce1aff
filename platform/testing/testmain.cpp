// main() of every test binary: a QApplication on the offscreen platform (widgets work without a
// display), the comma locale of the instruments' users, and settings kept away from the user's.

#include "platform/settings/programsettings.h"
#include "platform/text/numbertext.h"

#include <QApplication>
#include <QLocale>
#include <QTemporaryDir>
#include <clocale>
#include <cstdio>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The tests run in the users' locale. A locale that the environment names but the system has
    // not generated leaves the C library silently in "C", where a locale fault never shows.
    if (!std::setlocale(LC_ALL, "")) {
        std::fprintf(stderr,
                     "the locale %s is not generated on this machine (tools/install-deps.sh "
                     "generates ru_RU.UTF-8)\n",
                     qgetenv("LC_ALL").constData());
        return 1;
    }
    QApplication app(argc, argv);
    platform::text::keepFileNumbersLocaleIndependent();
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QTemporaryDir settingsDir;
    platform::ProgramSettings::redirectTo(settingsDir.path());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
