// diskview started as a user starts it: the shared options and the batch modes.

#include "diskview/forms/commandline.h"
#include "platform/testing/programrun.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using platform::testing::RunProgram;

const QString kProgram = QStringLiteral(DISKVIEW_EXECUTABLE);
const QString kSample = QStringLiteral(ZORB_SAMPLES_DIR "/full-mode.bin");

TEST(Startup, HelpVersionAndWrongOptions) {
    platform::testing::ExpectSharedCommandLine(kProgram, QStringLiteral("diskview"),
                                               QStringLiteral(ZORB_PROGRAM_VERSION));
}

// Without a display or a desktop session a batch run prints nothing of Qt's: success is silent,
// a failure prints the program's own message.
TEST(Startup, BatchRunsNeedNoDisplayAndPrintOnlyTheirOwnMessages) {
    QTemporaryDir dir;
    const QString table = dir.filePath(QStringLiteral("table.txt"));
    const QString report = dir.filePath(QStringLiteral("report.pdf"));
    for (const QStringList& args : {QStringList{kSample, QStringLiteral("--save-as"), table},
                                    QStringList{kSample, QStringLiteral("--export"), report}}) {
        const auto run = RunProgram(kProgram, args);
        EXPECT_EQ(run.exitCode, 0) << args.join(' ').toStdString();
        EXPECT_EQ(run.out, QString());
        EXPECT_EQ(run.err, QString());
    }
    EXPECT_GT(QFile(table).size(), 0);
    EXPECT_GT(QFile(report).size(), 0);

    const QString missing = dir.filePath(QStringLiteral("missing.bin"));
    const auto failed = RunProgram(kProgram, {missing, QStringLiteral("--save-as"), table});
    EXPECT_GT(failed.exitCode, 0);
    EXPECT_TRUE(failed.err.contains(missing)) << failed.err.toStdString();
    EXPECT_FALSE(failed.err.contains(QStringLiteral("QStandardPaths"))) << failed.err.toStdString();
}

TEST(Startup, HelpWinsOverAnIncompleteLine) {
    const diskview::CommandLine line = diskview::ParseCommandLine(
        {QStringLiteral("--save-as"), QStringLiteral("o.txt"), QStringLiteral("--help")});
    EXPECT_TRUE(line.answered());
    EXPECT_TRUE(line.help);
}

} // namespace
