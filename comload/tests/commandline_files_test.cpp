// What comload reads and writes from the command line, typed as a user types it: an output that
// is the table itself, a FIFO or a device, a name not in the system's encoding, a table larger
// than the program holds. Each gets a message naming the file, never a hang, an abort or a
// changed table.

#include "platform/testing/programrun.h"

#include "platform/testing/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using platform::testing::folderEntries;
using platform::testing::readFile;

namespace {

using platform::testing::ProgramRun;
using platform::testing::RunProgram;

const QString kComload = QStringLiteral(COMLOAD_EXECUTABLE);
const QString kImage = QStringLiteral(COMLOAD_TEST_DATA "/zorb03-current.bin");

class ComloadFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(RunProgram(kComload, {"--create", path("T.db"), "--image", kImage}).exitCode, 0);
        table_ = readFile(path("T.db"));
        ASSERT_FALSE(table_.isEmpty());
    }
    QString path(const QString& name) const { return dir_.filePath(name); }
    void fifo(const QString& name) const {
        ASSERT_EQ(::mkfifo(QFile::encodeName(path(name)).constData(), 0600), 0);
    }
    QTemporaryDir dir_;
    QByteArray table_;
};

} // namespace

TEST_F(ComloadFiles, RefusedOutputsAndInputsSayWhyAndChangeNothing) {
    ASSERT_TRUE(QFile::link(path("T.db"), path("link.csv")));
    ASSERT_TRUE(QFile::copy(path("T.db"), path("T.csv")));
    fifo("fifo.db");
    fifo("image.fifo");
    const bool haveDevice =
        ::mknod(QFile::encodeName(path("null")).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    if (haveDevice) {
        ASSERT_TRUE(QFile::link(path("null"), path("device.pdf")));
    }

    struct Case {
        const char* what;
        QStringList args;
        QString says;
    };
    const QString same = QStringLiteral("это тот же файл, что и исходный файл ");
    const QString notRegular = QStringLiteral("Это не обычный файл, а устройство или канал");
    std::vector<Case> cases = {
        {"export through a link onto the table",
         {path("T.db"), "--export", path("link.csv")},
         path("link.csv") + ": " + same + path("T.db")},
        {"a table named .csv exported onto itself",
         {path("T.csv"), "--export", path("T.csv")},
         path("T.csv") + ": " + same + path("T.csv")},
        {"a FIFO as the table", {path("fifo.db"), "--export", path("out.pdf")}, notRegular},
        {"a FIFO as the image",
         {path("T.db"), "--append", "--image", path("image.fifo")},
         notRegular},
        {"a new table in a missing folder",
         {"--create", path("no/T.db"), "--port", "/dev/null"},
         "Не удалось записать файл " + path("no/T.db") + ": Папка не найдена"},
        {"a received image in a missing folder",
         {"--receive", path("no/i.bin"), "--port", "x"},
         "Не удалось записать файл " + path("no/i.bin") + ": Папка не найдена"},
    };
    if (haveDevice)
        cases.push_back({"export onto a link to a device",
                         {path("T.db"), "--export", path("device.pdf")},
                         notRegular});
    const QStringList before = folderEntries(dir_.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRun run = RunProgram(kComload, c.args);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_NE(run.exitCode, -1) << "did not end";
        EXPECT_TRUE(run.err.contains(c.says)) << run.err.toStdString();
        EXPECT_EQ(readFile(path("T.db")), table_);
        EXPECT_EQ(folderEntries(dir_.path()), before);
    }
    EXPECT_TRUE(QFileInfo(path("link.csv")).isSymLink());
    if (haveDevice) {
        EXPECT_FALSE(QFileInfo(path("null")).isFile());
    }
}

// A name whose bytes are not UTF-8 is refused with the name shown, and nothing of another name
// is written instead.
TEST_F(ComloadFiles, ANameNotInTheSystemsEncodingIsRefused) {
    QProcess shell;
    shell.setProcessEnvironment(platform::testing::BatchEnvironment());
    shell.setWorkingDirectory(dir_.path());
    shell.start("/bin/sh", {"-c", "exec \"$0\" --create \"$(printf 'new\\377.db')\" --image \"$1\"",
                            kComload, kImage});
    ASSERT_TRUE(shell.waitForFinished(60000));
    EXPECT_EQ(shell.exitCode(), 2);
    EXPECT_TRUE(QString::fromUtf8(shell.readAllStandardError())
                    .contains("имя new\\xff.db не в кодировке системы (UTF-8)"));
    EXPECT_EQ(folderEntries(dir_.path()), QStringList{"T.db"});
}

// A table whose header claims more rows than the program can hold (a sparse file of 3 GB) is
// refused at once with the limit, not with an abort.
TEST_F(ComloadFiles, ATableLargerThanTheProgramHoldsIsRefused) {
    QByteArray header = table_.left(32);
    const int headerLength = uchar(header[8]) | uchar(header[9]) << 8;
    const int recordLength = uchar(header[10]) | uchar(header[11]) << 8;
    const quint32 records = quint32((3LL << 30) / recordLength);
    for (int i = 0; i < 4; ++i)
        header[4 + i] = char((records >> (8 * i)) & 0xFF);
    QFile big(path("big.db"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(header + table_.mid(32, headerLength - 32));
    ASSERT_TRUE(big.resize(headerLength + qint64(records) * recordLength + 1));
    big.close();
    const ProgramRun run = RunProgram(kComload, {path("big.db"), "--export", path("big.csv")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("Таблица " + path("big.db") + " больше 2 ГБ"))
        << run.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("big.csv")));
}
