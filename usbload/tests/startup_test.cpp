// usbload started as a user starts it: the shared options and a batch export that needs no
// display and prints nothing.

#include "platform/testing/programrun.h"
#include "usbload/forms/tform4.h"

#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Startup, SharedOptionsAndASilentBatchExport) {
    const QString program = QStringLiteral(USBLOAD_EXECUTABLE);
    platform::testing::ExpectSharedCommandLine(program, QStringLiteral("usbload"),
                                               QStringLiteral(ZORB_PROGRAM_VERSION));
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("report.csv"));
    platform::testing::ExpectSilentBatchRun(
        program,
        {QStringLiteral(USBLOAD_TEST_DATA "/sample-v2.db"), QStringLiteral("--export"), report},
        report);
}

// The version line comes from the build; the texts are the program's own.
TEST(Startup, AboutBoxNamesTheProgramItsVersionAndPurpose) {
    const usbload::TForm4 about;
    const QStringList shown = {about.windowTitle(), about.Label1->text(), about.Label2->text(),
                               about.Label3->text()};
    EXPECT_EQ(shown, QStringList({"О программе", "ЗОРБЕЛ.04", "Версия: 2.0.0.1",
                                  "Программа для передачи данных с приборп ЗОРБЕЛ.04"}));
    EXPECT_EQ(about.Label1->font().pixelSize(), 27);
}
