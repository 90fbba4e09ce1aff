#include "platform/files/inputfile.h"
#include "platform/files/safewrite.h"
#include "platform/testing/programrun.h"
#include "platform/testing/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using platform::testing::folderEntries;
using platform::testing::readFile;
using platform::testing::writeFile;

using namespace platform::files;

namespace {} // namespace

// What is not a regular file is neither read (a FIFO would wait for ever) nor replaced by a
// write; a link to a regular file is read and written through, and stays a link.
TEST(Files, OnlyRegularFilesAreReadOrReplaced) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo"), folder = dir.filePath("folder");
    const QString device = dir.filePath("device"), plain = dir.filePath("plain.txt");
    const QString linkToFifo = dir.filePath("to-fifo"), linkToPlain = dir.filePath("to-plain");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    ASSERT_TRUE(writeFile(plain, "old"));
    ASSERT_TRUE(QFile::link(fifo, linkToFifo));
    ASSERT_TRUE(QFile::link(plain, linkToPlain));
    // A character device like /dev/null, where the system lets us make one.
    const bool haveDevice =
        ::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;

    struct Case {
        const char* what;
        QString path;
        const char* reason;
    };
    std::vector<Case> refused = {
        {"FIFO", fifo, "Это не обычный файл, а устройство или канал"},
        {"link to a FIFO", linkToFifo, "Это не обычный файл, а устройство или канал"},
        {"folder", folder, "Это имя папки, а не файла"},
    };
    if (haveDevice)
        refused.push_back({"device", device, "Это не обычный файл, а устройство или канал"});
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        QFile input(c.path);
        EXPECT_EQ(openRegularFile(input, QIODevice::ReadOnly), QString::fromUtf8(c.reason));
        EXPECT_FALSE(input.isOpen());
        EXPECT_EQ(writeWhole(c.path, "new").reason, QString::fromUtf8(c.reason));
    }
    EXPECT_TRUE(!QFileInfo(fifo).isFile() && QFileInfo(linkToFifo).isSymLink());
    if (haveDevice) {
        EXPECT_FALSE(QFileInfo(device).isFile());
    }

    QFile input(linkToPlain);
    EXPECT_EQ(openRegularFile(input, QIODevice::ReadOnly), QString());
    EXPECT_EQ(input.readAll(), "old");
    ASSERT_TRUE(writeWhole(linkToPlain, "new"));
    EXPECT_TRUE(QFileInfo(linkToPlain).isSymLink());
    EXPECT_EQ(readFile(plain), "new");
    EXPECT_EQ(folderEntries(dir.path()).size(), haveDevice ? 6 : 5); // nothing left beside them
}

// A file the program reads its data from is never replaced by one of its writes, whatever the
// name the write is given; the input's own change may replace it.
TEST(Files, AHeldInputIsNotReplacedUnderAnyName) {
    QTemporaryDir dir;
    const QString table = dir.filePath("T.db");
    ASSERT_TRUE(writeFile(table, "table"));
    ASSERT_TRUE(QFile::link(table, dir.filePath("link.csv")));
    ASSERT_EQ(::link(QFile::encodeName(table).constData(),
                     QFile::encodeName(dir.filePath("hard.csv")).constData()),
              0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    {
        const HeldInput input(table);
        for (const char* name : {"T.db", "link.csv", "hard.csv", "sub/../T.db"}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(writeWhole(dir.filePath(name), "csv").reason,
                      "это тот же файл, что и исходный файл " + table);
        }
        EXPECT_EQ(readFile(table), "table");
        Replacement own(table, Replacement::Of::OwnInput);
        EXPECT_TRUE(own.status());
        EXPECT_TRUE(writeWhole(dir.filePath("other.csv"), "csv"));
    }
    EXPECT_TRUE(writeWhole(dir.filePath("link.csv"), "csv")); // let go: an ordinary file again
    EXPECT_EQ(readFile(table), "csv");
}

// A write that is killed half way leaves the old file whole and nothing else; a leftover of an
// older kill (a hidden ".name.XXXXXX" where the system has no files without a name) is cleared
// by the next write of that file, unless a write still holds it.
TEST(Files, AKilledWriteLeavesTheOldFileAndNothingElse) {
    QTemporaryDir dir;
    const QString target = dir.filePath("out.csv");
    ASSERT_TRUE(writeFile(target, "old"));
    const QByteArray chunk(1 << 20, 'x');
    EXPECT_TRUE(platform::testing::KillDuring(std::chrono::milliseconds(50), [&] {
        writeStreamed(target, [&](FileSink& sink) {
            for (;;)
                sink.write(chunk);
            return QString();
        });
    }));
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(folderEntries(dir.path()), QStringList{"out.csv"});

    const QString stale = dir.filePath(".out.csv.Ab12Cd"), busy = dir.filePath(".out.csv.Zz99Yy");
    ASSERT_TRUE(writeFile(stale, "half") && writeFile(busy, "half"));
    QFile held(busy);
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    ASSERT_EQ(::flock(held.handle(), LOCK_EX | LOCK_NB), 0);
    // Another process's lock: ours would not stop our own check.
    const platform::testing::ProgramRun run = platform::testing::RunInChild(
        [] { return true; }, [&] { return writeWhole(target, "new") ? 0 : 1; });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(readFile(target), "new");
    EXPECT_EQ(folderEntries(dir.path()), (QStringList{".out.csv.Zz99Yy", "out.csv"}));
}
