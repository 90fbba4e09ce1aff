// usbload started as a user starts it: the shared options and a batch export that needs no
// display and prints nothing.

#include "platform/app/programversion.h"
#include "platform/testing/programrun.h"
#include "platform/testing/testsupport.h"
#include "usbload/forms/tform4.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(Startup, SharedOptionsAndASilentBatchExport) {
    const QString program = QStringLiteral(USBLOAD_EXECUTABLE);
    platform::testing::ExpectSharedCommandLine(program, QStringLiteral("usbload"),
                                               QString::fromLatin1(platform::app::kProgramVersion));
    // A script learns from --help what the statuses of --download mean.
    const QString help =
        platform::testing::RunProgram(program, {QStringLiteral("--help")}).out.simplified();
    for (const char* status :
         {"код выхода 0: архив записан целиком", "3: записан не полностью", "1: не записан"})
        EXPECT_TRUE(help.contains(QString::fromUtf8(status))) << status;
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("report.csv"));
    platform::testing::ExpectSilentBatchRun(
        program,
        {QStringLiteral(USBLOAD_TEST_DATA "/sample-v2.db"), QStringLiteral("--export"), report},
        report);
}

// A FIFO given as the archive, a report through a link onto the archive, a file far longer than
// any archive: a message at once, and the archive as it was.
TEST(Startup, RefusedFilesSayWhyAtOnce) {
    const QString program = QStringLiteral(USBLOAD_EXECUTABLE);
    QTemporaryDir dir;
    const QString archive = dir.filePath("a.db"), fifo = dir.filePath("fifo.db");
    ASSERT_TRUE(QFile::copy(QStringLiteral(USBLOAD_TEST_DATA "/sample-v2.db"), archive));
    ASSERT_TRUE(QFile::link(archive, dir.filePath("link.pdf")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QFile large(dir.filePath("large.db"));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly) && large.write("\x02\x00\xE8\x03", 4) == 4 &&
                large.resize(qint64(1) << 30)); // sparse: a gigabyte claiming 1000 records
    large.close();
    const struct {
        QStringList args;
        const char* says;
    } cases[] = {
        {{fifo, "--export", dir.filePath("r.pdf")}, "Это не обычный файл, а устройство или канал"},
        {{archive, "--export", dir.filePath("link.pdf")}, "это тот же файл, что и исходный файл"},
        {{large.fileName(), "--export", dir.filePath("r.pdf")},
         "large.db не является архивом ЗОРБЕЛ.04"},
    };
    const QByteArray bytes = platform::testing::readFile(archive);
    ASSERT_FALSE(bytes.isEmpty());
    for (const auto& c : cases) {
        const platform::testing::ProgramRun run = platform::testing::RunProgram(program, c.args);
        EXPECT_EQ(run.exitCode, 1) << c.says;
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.says))) << run.err.toStdString();
    }
    EXPECT_EQ(platform::testing::readFile(archive), bytes);
    EXPECT_FALSE(QFile::exists(dir.filePath("r.pdf")));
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
