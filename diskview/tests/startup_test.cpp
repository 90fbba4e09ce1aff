// diskview started as a user starts it: the shared options and the batch modes.

#include "diskview/forms/commandline.h"
#include "platform/app/programversion.h"
#include "platform/testing/programrun.h"
#include "platform/testing/testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

const QString kProgram = QStringLiteral(DISKVIEW_EXECUTABLE);
const QString kSample = QStringLiteral(ZORB_SAMPLES_DIR "/full-mode.bin");

TEST(Startup, HelpVersionAndWrongOptions) {
    platform::testing::ExpectSharedCommandLine(kProgram, QStringLiteral("diskview"),
                                               QString::fromLatin1(platform::app::kProgramVersion));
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

// The archive is never replaced by what is written from it, and a FIFO is not waited on.
TEST(Startup, RefusedFilesSayWhyAndLeaveTheArchive) {
    QTemporaryDir dir;
    const QString archive = dir.filePath("A.bin"), fifo = dir.filePath("fifo.bin");
    ASSERT_TRUE(QFile::copy(kSample, archive));
    ASSERT_TRUE(QFile::link(archive, dir.filePath("link.pdf")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        QStringList args;
        QString says;
    } cases[] = {
        {{archive, "--save-as", archive},
         "Не удалось записать файл " + archive + ": это тот же файл, что и исходный файл " +
             archive},
        {{archive, "--export", dir.filePath("link.pdf")}, "это тот же файл, что и исходный файл"},
        {{fifo, "--save-as", dir.filePath("t.txt")}, fifo},
    };
    for (const auto& c : cases) {
        const platform::testing::ProgramRun run = platform::testing::RunProgram(kProgram, c.args);
        EXPECT_EQ(run.exitCode, 1) << c.says.toStdString();
        EXPECT_TRUE(run.err.contains(c.says)) << run.err.toStdString();
    }
    EXPECT_EQ(platform::testing::readFile(archive), platform::testing::readFile(kSample));
    EXPECT_FALSE(QFile::exists(dir.filePath("t.txt")));
}

} // namespace
