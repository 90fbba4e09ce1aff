// diskview started as a user starts it: the shared options and the batch modes.

#include "diskview/forms/commandline.h"
#include "platform/testing/programrun.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kProgram = QStringLiteral(DISKVIEW_EXECUTABLE);
const QString kSample = QStringLiteral(ZORB_SAMPLES_DIR "/full-mode.bin");

TEST(Startup, HelpVersionAndWrongOptions) {
    platform::testing::ExpectSharedCommandLine(kProgram, QStringLiteral("diskview"),
                                               QStringLiteral(ZORB_PROGRAM_VERSION));
    // --help is answered even where the rest of the line is incomplete.
    const diskview::CommandLine line = diskview::ParseCommandLine(
        {QStringLiteral("--save-as"), QStringLiteral("o.txt"), QStringLiteral("--help")});
    EXPECT_FALSE(line.error.isEmpty());
    EXPECT_TRUE(line.help);
}

// Without a display or a desktop session success is silent and a failure prints the program's
// own message only.
TEST(Startup, BatchRunsPrintOnlyTheirOwnMessages) {
    QTemporaryDir dir;
    for (const char* option : {"--save-as", "--export"}) {
        const QString out =
            dir.filePath(option == QLatin1String("--export") ? "report.pdf" : "table.txt");
        platform::testing::ExpectSilentBatchRun(kProgram, {kSample, option, out}, out);
    }
    const QString missing = dir.filePath(QStringLiteral("missing.bin"));
    const auto failed = platform::testing::RunProgram(
        kProgram, {missing, QStringLiteral("--save-as"), dir.filePath("table.txt")});
    EXPECT_GT(failed.exitCode, 0);
    EXPECT_TRUE(failed.err.contains(missing)) << failed.err.toStdString();
    EXPECT_FALSE(failed.err.contains(QStringLiteral("QStandardPaths"))) << failed.err.toStdString();
}

} // namespace
