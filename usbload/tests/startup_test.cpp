// usbload started as a user starts it: the shared options and a batch export.

#include "platform/testing/programrun.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using platform::testing::RunProgram;

const QString kProgram = QStringLiteral(USBLOAD_EXECUTABLE);

TEST(Startup, HelpVersionAndWrongOptions) {
    platform::testing::ExpectSharedCommandLine(kProgram, QStringLiteral("usbload"),
                                               QStringLiteral(ZORB_PROGRAM_VERSION));
}

// Without a display or a desktop session a batch export prints nothing of Qt's.
TEST(Startup, BatchExportNeedsNoDisplayAndIsSilent) {
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("report.csv"));
    const auto run = RunProgram(kProgram, {QStringLiteral(USBLOAD_TEST_DATA "/sample-v2.db"),
                                           QStringLiteral("--export"), report});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, QString());
    EXPECT_EQ(run.err, QString());
    EXPECT_GT(QFile(report).size(), 0);
}

} // namespace
