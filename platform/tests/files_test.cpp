#include "platform/files/inputfile.h"
#include "platform/files/safewrite.h"
#include "platform/files/temporaryname.h"
#include "platform/testing/programrun.h"
#include "platform/testing/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

using platform::testing::folderEntries;
using platform::testing::readFile;
using platform::testing::writeFile;

using namespace platform::files;

namespace {

// The two ways a new file is made: without a name (ext4, tmpfs, …) and, as on FAT, under a name
// of its own from the start.
struct NewFiles {
    const char* what;
    bool named;
};
constexpr NewFiles kNewFiles[] = {{"file without a name", false}, {"named file", true}};

class NamedNewFilesScope {
public:
    explicit NamedNewFilesScope(bool on) { setNamedNewFilesOnly(on); }
    ~NamedNewFilesScope() { setNamedNewFilesOnly(false); }
    Q_DISABLE_COPY(NamedNewFilesScope)
};

mode_t modeOf(const QString& path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// What a killed write leaves where the file system has no files without a name: a file of our
// pattern, with our mark.
bool makeLeftover(const QString& folder, QByteArray* name) {
    *name = newTemporaryName();
    const QString path = folder + QLatin1Char('/') + QFile::decodeName(*name);
    return writeFile(path, "half") &&
           ::setxattr(QFile::encodeName(path).constData(), kTemporaryMark, "1", 1, 0) == 0;
}

} // namespace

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

// A write that is killed half way leaves the old file whole and nothing else where the file
// system has files without a name. Where it has not (FAT), the killed write's own file stays, and
// the next write into the folder removes it, unless a write still holds it; what only looks like
// ours (a user's hidden files of any name, one of our pattern without our mark) stays.
TEST(Files, AKilledWriteLeavesTheOldFileAndOnlyItsOwnLeftoverGoes) {
    const QByteArray chunk(1 << 20, 'x');
    for (const NewFiles& mode : kNewFiles) {
        SCOPED_TRACE(mode.what);
        QTemporaryDir dir;
        const QString target = dir.filePath("out.csv");
        ASSERT_TRUE(writeFile(target, "old"));
        EXPECT_TRUE(platform::testing::KillDuring(std::chrono::milliseconds(50), [&] {
            setNamedNewFilesOnly(mode.named);
            writeStreamed(target, [&](FileSink& sink) {
                for (;;)
                    sink.write(chunk);
                return QString();
            });
        }));
        EXPECT_EQ(readFile(target), "old");
        // The named file, unless the kill came before the write made it (a busy machine).
        const QStringList left = folderEntries(dir.path());
        ASSERT_LE(left.size(), mode.named ? 2 : 1) << left.join(' ').toStdString();
        for (const QString& name : left) {
            EXPECT_TRUE(name == "out.csv" || isTemporaryName(QFile::encodeName(name)))
                << name.toStdString();
        }

        // A leftover another process still holds: a write in progress.
        QByteArray busy;
        ASSERT_TRUE(makeLeftover(dir.path(), &busy));
        QFile held(dir.filePath(QFile::decodeName(busy)));
        ASSERT_TRUE(held.open(QIODevice::ReadOnly));
        ASSERT_EQ(::flock(held.handle(), LOCK_EX | LOCK_NB), 0);
        // Names a user gives, of the target or like ours, that a write must not take for its own.
        QByteArray unmarked = newTemporaryName(), wrongCode = newTemporaryName();
        wrongCode[wrongCode.size() - 1] = wrongCode.back() == 'a' ? 'b' : 'a';
        const QStringList users = {".out.csv.backup",           ".OUT.CSV.SAVED1",
                                   ".out.csv.notes1",           ".out.csv.Ab12Cd",
                                   QFile::decodeName(unmarked), QFile::decodeName(wrongCode)};
        for (const QString& name : users)
            ASSERT_TRUE(writeFile(dir.filePath(name), "the user's"));
        const platform::testing::ProgramRun run = platform::testing::RunInChild(
            [] { return true; }, [&] { return writeWhole(target, "new") ? 0 : 1; });
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(readFile(target), "new");
        QStringList expected = users, found = folderEntries(dir.path());
        expected << "out.csv" << QFile::decodeName(busy);
        expected.sort();
        found.sort();
        EXPECT_EQ(found, expected);
        for (const QString& name : users)
            EXPECT_EQ(readFile(dir.filePath(name)), "the user's") << name.toStdString();
    }
}

// Killed at any moment of a replacement, also between the new file's getting a name and its
// rename (no call does both at once), the target is the old file or the new one, whole, and
// whatever the kill left is gone after the next write.
TEST(Files, KillsAtAnyMomentLeaveAWholeFileAndTheNextWriteClearsUp) {
    const QByteArray first(256 * 1024, 'a'), second(256 * 1024, 'b');
    for (const NewFiles& mode : kNewFiles) {
        SCOPED_TRACE(mode.what);
        QTemporaryDir dir;
        const QString target = dir.filePath("table.db");
        ASSERT_TRUE(writeFile(target, first));
        for (int kill = 0; kill < 30; ++kill) {
            const auto delay =
                std::chrono::microseconds(QRandomGenerator::global()->bounded(2000, 40000));
            platform::testing::KillDuring(delay, [&] {
                setNamedNewFilesOnly(mode.named);
                for (int i = 0;; ++i)
                    writeWhole(target, i % 2 ? first : second);
            });
            const QByteArray now = readFile(target);
            ASSERT_TRUE(now == first || now == second) << "after kill " << kill;
            ASSERT_TRUE(writeWhole(target, first));
            ASSERT_EQ(folderEntries(dir.path()), QStringList{"table.db"}) << "after kill " << kill;
        }
    }
}

// A name of up to 255 bytes (about 124 Cyrillic letters) is legal; the new file's name is short
// whatever the target's, and a file kept beside one is shortened to fit.
TEST(Files, TheLongestNamesAreWrittenReplacedAndKeptBeside) {
    QTemporaryDir dir;
    const QString name = QString(125, QChar(0x0416)) + ".xlsx"; // Ж×125: 255 bytes
    ASSERT_EQ(QFile::encodeName(name).size(), 255);
    const QString target = dir.filePath(name);
    for (const NewFiles& mode : kNewFiles) {
        SCOPED_TRACE(mode.what);
        const NamedNewFilesScope named(mode.named);
        QFile::remove(target);
        ASSERT_TRUE(writeWhole(target, "first"));
        ASSERT_TRUE(writeWhole(target, "second"));
        EXPECT_EQ(readFile(target), "second");

        Replacement created(target, Replacement::Of::Output, Place::Replace);
        ASSERT_TRUE(created.status());
        created.sink().write("third");
        ASSERT_TRUE(created.commit());
    }
    QFile::remove(target);
    Replacement onlyNew(target, Replacement::Of::Output, Place::OnlyIfFree);
    ASSERT_TRUE(onlyNew.status());
    onlyNew.sink().write("ours");
    ASSERT_TRUE(writeFile(target, "theirs"));
    const WriteResult kept = onlyNew.commit();
    const QString beside = dir.filePath(QString(123, QChar(0x0416)) + " (2).xlsx");
    EXPECT_EQ(kept.keptAs, beside);
    EXPECT_EQ(readFile(beside), "ours");
    EXPECT_EQ(readFile(target), "theirs");
}

// A write that may only make a new file never replaces one: the check before a download refuses
// a name that is taken, and a file that has the name by the time the new one is put in place
// stays as it is, the new file kept beside it under a free name.
TEST(FilesCreateOnly, ANameTakenBeforeOrDuringTheWriteIsNeverReplaced) {
    for (const NewFiles& mode : kNewFiles) {
        SCOPED_TRACE(mode.what);
        const NamedNewFilesScope named(mode.named);
        QTemporaryDir dir;
        const QString table = dir.filePath("T.db");

        ASSERT_TRUE(writeWhole(table, "ours", Place::OnlyIfFree));
        EXPECT_EQ(readFile(table), "ours");
        EXPECT_EQ(modeOf(table), newFileMode());
        EXPECT_EQ(folderEntries(dir.path()), QStringList{"T.db"});

        // Taken before: by a file, or by a link that names no file yet. The check before a
        // download refuses it; a write made all the same keeps its file beside.
        ASSERT_TRUE(QFile::link(dir.filePath("nowhere.db"), dir.filePath("L.db")));
        for (const char* name : {"T", "L"}) {
            SCOPED_TRACE(name);
            const QString taken = dir.filePath(QString(name) + ".db");
            const WriteResult refused = canWrite(taken, Place::OnlyIfFree);
            EXPECT_EQ(refused.reason, "Файл с таким именем уже существует");
            EXPECT_EQ(refused.errorNumber, EEXIST);
            const WriteResult kept = writeWhole(taken, "new", Place::OnlyIfFree);
            EXPECT_EQ(kept.errorNumber, EEXIST);
            EXPECT_EQ(kept.keptAs, dir.filePath(QString(name) + " (2).db"));
            EXPECT_EQ(readFile(kept.keptAs), "new");
        }
        EXPECT_EQ(readFile(table), "ours");
        EXPECT_TRUE(QFileInfo(dir.filePath("L.db")).isSymLink());
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("nowhere.db")));
        QFile::remove(dir.filePath("T (2).db"));
        QFile::remove(dir.filePath("L (2).db"));

        // Taken during: the name, and the first name beside it too.
        const QString created = dir.filePath("N.db");
        Replacement download(created, Replacement::Of::Output, Place::OnlyIfFree);
        ASSERT_TRUE(download.status());
        download.sink().write("downloaded");
        ASSERT_TRUE(writeFile(created, "theirs") && writeFile(dir.filePath("N (2).db"), "other"));
        const WriteResult result = download.commit();
        EXPECT_EQ(result.errorNumber, EEXIST);
        EXPECT_EQ(result.keptAs, dir.filePath("N (3).db"));
        EXPECT_EQ(result.reason, "файл с этим именем появился за время работы и оставлен как был, "
                                 "новый файл сохранен как " +
                                     dir.filePath("N (3).db"));
        EXPECT_EQ(readFile(created), "theirs");
        EXPECT_EQ(readFile(dir.filePath("N (2).db")), "other");
        EXPECT_EQ(readFile(dir.filePath("N (3).db")), "downloaded");
        EXPECT_EQ(folderEntries(dir.path()),
                  (QStringList{"L.db", "N (2).db", "N (3).db", "N.db", "T.db"}));
    }
}

// A relative name is written relative to the current folder whatever bytes that folder's name
// has (one in code page 1251 is no UTF-8), and a missing folder in it is told from an existing one.
TEST(Files, RelativeNamesInAFolderWhoseNameIsNotUtf8) {
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path()) + "/\xcf\xe0\xef\xea\xe0"; // "Папка"
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    ASSERT_EQ(::mkdir((folder + "/sub").constData(), 0755), 0);
    const platform::testing::ProgramRun run = platform::testing::RunInChild(
        [&] { return ::chdir(folder.constData()) == 0; },
        [] {
            for (const char* name : {"out.csv", "sub/out.csv", "missing/out.csv"}) {
                const WriteResult possible = canWrite(name);
                const WriteResult written = writeWhole(name, "csv");
                std::fprintf(stderr, "%s: %s / %s\n", name,
                             qPrintable(possible ? QStringLiteral("ok") : possible.reason),
                             qPrintable(written ? QStringLiteral("ok") : written.reason));
            }
            return 0;
        });
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err, "out.csv: ok / ok\n"
                       "sub/out.csv: ok / ok\n"
                       "missing/out.csv: Папка не найдена / Папка не найдена\n");
    for (const char* written : {"/out.csv", "/sub/out.csv"})
        EXPECT_EQ(::unlink((folder + written).constData()), 0) << written;
    // QTemporaryDir cannot remove what it cannot name.
    EXPECT_EQ(::rmdir((folder + "/sub").constData()), 0);
    EXPECT_EQ(::rmdir(folder.constData()), 0);
}
