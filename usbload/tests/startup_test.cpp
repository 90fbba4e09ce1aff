// usbload started as a user starts it: the shared options and a batch export that needs no
// display and prints nothing.

#include "platform/testing/programrun.h"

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
