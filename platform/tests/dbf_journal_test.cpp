// Changes of a few records written in place through the journal: what a kill at each step leaves,
// what the next open does with a journal it finds, what the journal looks like on disk, and when
// a change is written in place at all.
#include "platform/dbf/journal.h"
#include "platform/dbf/table.h"
#include "platform/files/fileerror.h"
#include "platform/files/fileidentity.h"
#include "platform/files/safewrite.h"
#include "platform/testing/programrun.h"
#include "platform/testing/readers.h"
#include "platform/testing/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using platform::testing::dbfRows;
using platform::testing::readFile;
using platform::testing::writeFile;
using namespace platform::dbf;

namespace {

const std::vector<Field> kFields = {
    {"N", FieldType::Numeric, 10, 0},
    {"TEXT", FieldType::Character, 40, 0},
    {"VALUE", FieldType::Numeric, 10, 2},
};

std::vector<Row> numberedRows(int count) {
    std::vector<Row> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back({double(i + 1), QString::fromUtf8("измерение %1").arg(i + 1), i / 4.0});
    return rows;
}

// Rows that dbfread reads, by their number (the first column).
std::map<QString, QStringList> rowsByNumber(const std::vector<QStringList>& rows) {
    std::map<QString, QStringList> byNumber;
    for (std::size_t i = 1; i < rows.size(); ++i)
        byNumber[rows[i].value(0)] = rows[i];
    return byNumber;
}

// Every row a reader finds is the row as it was or as the change made it, and every row that
// both have is there.
void expectEachRowOldOrNew(const std::vector<QStringList>& found,
                           const std::vector<QStringList>& before,
                           const std::vector<QStringList>& after) {
    const auto foundRows = rowsByNumber(found), old = rowsByNumber(before),
               changed = rowsByNumber(after);
    for (const auto& [number, row] : foundRows) {
        const bool isOld = old.contains(number) && old.at(number) == row;
        const bool isNew = changed.contains(number) && changed.at(number) == row;
        EXPECT_TRUE(isOld || isNew) << "row " << number.toStdString() << " is neither";
    }
    for (const auto& [number, row] : old) {
        if (changed.contains(number)) {
            EXPECT_TRUE(foundRows.contains(number)) << "row " << number.toStdString() << " lost";
        }
    }
}

// Every byte of the file is as before the change or as after it, in a file as long as either or
// between the two.
bool eachByteOldOrNew(const QByteArray& found, const QByteArray& before, const QByteArray& after) {
    if (found.size() < std::min(before.size(), after.size()) ||
        found.size() > std::max(before.size(), after.size()))
        return false;
    for (qsizetype i = 0; i < found.size(); ++i) {
        if ((i >= before.size() || found[i] != before[i]) &&
            (i >= after.size() || found[i] != after[i]))
            return false;
    }
    return true;
}

using TableChange = std::function<Status(Table&)>;

constexpr gid_t kColleagues = 12345; // a group with write access to the owner's table

// Shares the table of root in `folder` with the group kColleagues: it may write the table and
// make files beside it.
bool shareWithColleagues(const QString& folder, const QString& table) {
    return ::chown(QFile::encodeName(folder).constData(), 0, kColleagues) == 0 &&
           ::chmod(QFile::encodeName(folder).constData(), 0775) == 0 &&
           ::chown(QFile::encodeName(table).constData(), 0, kColleagues) == 0 &&
           ::chmod(QFile::encodeName(table).constData(), 0664) == 0;
}

// Runs `change` on the table at `path` in a child process (as a colleague: the unprivileged user,
// a member of kColleagues) that is killed at the `step`-th step of the change in place (counting
// from 1). True when the kill came; false when the change ended first.
bool killedAtStep(const QString& path, int step, const TableChange& change, bool byAColleague) {
    const platform::testing::ProgramRun run = platform::testing::RunInChild(
        [byAColleague] {
            return !byAColleague || platform::testing::BecomeUnprivileged({kColleagues});
        },
        [&] {
            int reached = 0;
            journal::setStepObserver([&](journal::Step) {
                if (++reached == step)
                    ::kill(::getpid(), SIGKILL);
            });
            Table table;
            const Status opened = table.open(path);
            const Status changed = opened ? change(table) : opened;
            std::fprintf(stderr, "%s", qPrintable(changed.text));
            return changed ? 0 : 1;
        });
    EXPECT_TRUE(run.exitCode == 0 || run.exitCode == -1) << run.err.toStdString();
    return run.exitCode == -1;
}

QString journalOf(const QString& table) {
    return journal::pathFor(QFileInfo(table).canonicalFilePath());
}

class DbfJournal : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Table::create(path(), kFields, numberedRows(2000)));
        before_ = readFile(path());
    }
    QString path(const char* name = "t.db") const {
        return dir_.filePath(QString::fromLatin1(name));
    }
    QStringList entries() const {
        return QDir(dir_.path())
            .entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::Dirs |
                       QDir::NoDotAndDotDot);
    }
    // The table after `change`, written to a copy; the table itself stays as it was.
    QByteArray after(const TableChange& change) const {
        const QString copy = path("after.db");
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(path(), copy));
        {
            Table table;
            EXPECT_TRUE(table.open(copy));
            EXPECT_TRUE(change(table));
        }
        const QByteArray bytes = readFile(copy);
        QFile::remove(copy);
        return bytes;
    }
    void fresh() {
        QFile::remove(path());
        QFile::remove(journalOf(path()));
        ASSERT_TRUE(writeFile(path(), before_));
    }
    QTemporaryDir dir_;
    QByteArray before_;
};

const TableChange kEditOneCell = [](Table& t) {
    return t.setValue(1234, 1, QString::fromUtf8("правка"));
};
const TableChange kMarkRowsDeleted = [](Table& t) { return t.markDeleted({5, 700, 1999}); };
const TableChange kAppendRows = [](Table& t) {
    std::vector<Row> rows = numberedRows(2030);
    return t.append({rows.begin() + 2000, rows.end()});
};

} // namespace

// A change in place killed at each of its steps in turn, until it runs to its end: a kill before
// the journal is whole leaves the old table for the next open, any later one the new table.
// Meanwhile every byte of the file is old or new; dbfread finds each row old or new, and the
// appended rows all or none; nothing but the table and its journal is left. A colleague whose
// group may write the owner's table appends in place (a new file could not stay the owner's),
// and the owner's next open completes what the colleague's journal holds.
TEST_F(DbfJournal, AKillAtEveryStepLeavesTheOldTableOrTheNewOne) {
    const std::vector<QStringList> readBefore = dbfRows(path());
    struct Case {
        const char* name;
        TableChange change;
        bool byAColleague = false;
    };
    std::vector<Case> cases = {{"edit one cell", kEditOneCell},
                               {"mark three rows deleted", kMarkRowsDeleted}};
    if (::geteuid() == 0)
        cases.push_back({"append as a colleague", kAppendRows, true});
    else
        std::printf("(the colleague's append needs a second user: root only)\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        const QByteArray changed = after(c.change);
        ASSERT_NE(changed, before_);
        ASSERT_TRUE(writeFile(path("after.db"), changed));
        const std::vector<QStringList> readAfter = dbfRows(path("after.db"));
        QFile::remove(path("after.db"));

        int steps = 0;
        for (int step = 1;; ++step) {
            SCOPED_TRACE("killed after step " + std::to_string(step));
            ASSERT_LT(step, 20) << "the change never ended";
            fresh();
            if (c.byAColleague) {
                ASSERT_TRUE(shareWithColleagues(dir_.path(), path()));
            }
            const auto identity = platform::files::identityAt(path());
            const bool killed = killedAtStep(path(), step, c.change, c.byAColleague);
            const QByteArray found = readFile(path());
            EXPECT_TRUE(eachByteOldOrNew(found, before_, changed));
            const std::vector<QStringList> read = dbfRows(path());
            expectEachRowOldOrNew(read, readBefore, readAfter);
            if (c.byAColleague) {
                EXPECT_TRUE(read == readBefore || read == readAfter) << "some rows appended";
            }
            EXPECT_EQ(platform::files::identityAt(path()), identity) << "not written in place";
            if (!killed) {
                EXPECT_EQ(found, changed);
                EXPECT_EQ(entries(), QStringList{"t.db"});
                break;
            }
            ++steps;
            Table reopened;
            ASSERT_TRUE(reopened.open(path()));
            EXPECT_FALSE(reopened.isReadOnly());
            reopened.close();
            EXPECT_EQ(readFile(path()), step == 1 ? before_ : changed)
                << (step == 1 ? "killed with the journal just made" : "killed once it was whole");
            EXPECT_EQ(entries(), QStringList{"t.db"});
            if (c.byAColleague) {
                struct stat table {};
                ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &table), 0);
                EXPECT_EQ(table.st_uid, 0u);
                EXPECT_EQ(table.st_gid, kColleagues);
                EXPECT_EQ(table.st_mode & 07777, 0664u);
            }
        }
        EXPECT_GE(steps, 6); // made, flushed, the records, the header, flushed, removed
    }
}

// What the next open does with a journal it finds beside the table: one that is whole and fits
// the table completes the change; one cut short, altered or of an earlier table of that name is
// removed; one that a user who may not change the table left, and any journal of a table that is
// read-only now, is left alone with the table as its file has it; a file that is no journal of
// ours is never touched, and the table is still changed (written anew then).
TEST_F(DbfJournal, TheNextOpenCompletesAWholeJournalAndRemovesAnyOther) {
    const QByteArray changed = after(kEditOneCell);
    // A journal as a kill leaves it: whole, the table not yet touched.
    ASSERT_TRUE(killedAtStep(path(), 2, kEditOneCell, false));
    const QString journalPath = journalOf(path());
    const QByteArray whole = readFile(journalPath);
    ASSERT_FALSE(whole.isEmpty());
    ASSERT_EQ(readFile(path()), before_);
    std::vector<Row> otherRows = numberedRows(2000);
    for (Row& row : otherRows)
        row[1] = QString::fromUtf8("показание");
    ASSERT_TRUE(Table::create(path("other.db"), kFields, otherRows));
    const QByteArray other = readFile(path("other.db"));
    QFile::remove(path("other.db"));

    const auto flipped = [&](qsizetype at) {
        QByteArray bytes = whole;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
        return bytes;
    };
    enum class Then { Completed, Removed, LeftAlone, ReadOnly };
    struct Case {
        const char* name;
        std::function<bool()> setUp; // puts the journal (or another file) in place
        Then then;
        bool otherTable = false; // the table's name stands for another table now
    };
    const auto journalOfBytes = [&](const QByteArray& bytes) {
        return [&, bytes] { return writeFile(journalPath, bytes); };
    };
    const bool root = ::geteuid() == 0;
    std::vector<Case> cases = {
        {"whole", journalOfBytes(whole), Then::Completed},
        {"empty", journalOfBytes({}), Then::Removed},
        {"cut in the magic", journalOfBytes(whole.left(5)), Then::Removed},
        {"cut after the magic", journalOfBytes(whole.left(8)), Then::Removed},
        {"cut in half", journalOfBytes(whole.left(whole.size() / 2)), Then::Removed},
        {"last byte missing", journalOfBytes(whole.chopped(1)), Then::Removed},
        {"a byte altered", journalOfBytes(flipped(whole.size() - 40)), Then::Removed},
        {"zeros where the bytes had not reached the disk",
         journalOfBytes(whole.left(16) + QByteArray(whole.size() - 16, '\0')), Then::Removed},
        {"of an earlier table of this name", journalOfBytes(whole), Then::Removed, true},
        {"another file of the user's", journalOfBytes("заметки\n"), Then::LeftAlone},
        {"a link to another file",
         [&] {
             return writeFile(path("victim"), "victim") && QFile::link(path("victim"), journalPath);
         },
         Then::LeftAlone},
        {"a folder", [&] { return QDir().mkdir(journalPath); }, Then::LeftAlone},
    };
    if (root)
        cases.push_back({"left by a user who may not change the table",
                         [&] {
                             return writeFile(journalPath, whole) &&
                                    ::chown(QFile::encodeName(journalPath).constData(), 12345,
                                            12345) == 0;
                         },
                         Then::ReadOnly});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        QFile::remove(path("victim"));
        QDir().rmdir(journalPath);
        if (c.otherTable) {
            ASSERT_TRUE(writeFile(path(), other));
        }
        ASSERT_TRUE(c.setUp());
        const QByteArray table = readFile(path());
        const QByteArray left = readFile(journalPath);

        Table t;
        ASSERT_TRUE(t.open(path()));
        switch (c.then) {
        case Then::Completed:
            EXPECT_EQ(t.text(1234, 1), QString::fromUtf8("правка"));
            EXPECT_EQ(readFile(path()), changed);
            EXPECT_FALSE(QFileInfo::exists(journalPath));
            break;
        case Then::Removed:
            EXPECT_EQ(readFile(path()), table);
            EXPECT_FALSE(QFileInfo::exists(journalPath));
            break;
        case Then::LeftAlone: {
            EXPECT_EQ(readFile(path()), table);
            // The table is still changed, written anew; the other file stays as it was.
            ASSERT_TRUE(t.setValue(0, 1, QString::fromUtf8("ещё")));
            EXPECT_EQ(Table().open(path()).kind, Status::Kind::InUse);
            t.close();
            Table again;
            ASSERT_TRUE(again.open(path()));
            EXPECT_EQ(again.text(0, 1), QString::fromUtf8("ещё"));
            EXPECT_TRUE(QFileInfo(journalPath).isSymLink() || QFileInfo(journalPath).isDir() ||
                        readFile(journalPath) == left);
            break;
        }
        case Then::ReadOnly:
            EXPECT_TRUE(t.isReadOnly());
            EXPECT_EQ(t.setValue(0, 1, QString("x")).text,
                      "Таблица " + path() + " открыта только для чтения: рядом с ней файл " +
                          journalPath +
                          " незавершенного изменения, оставленный пользователем, который не "
                          "может изменять таблицу");
            t.close();
            EXPECT_EQ(readFile(path()), table);
            EXPECT_EQ(readFile(journalPath), left);
            break;
        }
        if (c.otherTable) {
            EXPECT_EQ(readFile(path()), other);
        }
        EXPECT_EQ(readFile(path("victim")), QFile::exists(path("victim")) ? "victim" : "");
        t.close();
        QFile::remove(journalPath);
    }

    // A table that cannot be written now shows what its file has, and the journal stays for an
    // open that may complete it.
    fresh();
    ASSERT_TRUE(writeFile(journalPath, whole));
    {
        const platform::testing::ReadOnlyFile readOnly(path());
        if (!readOnly.ok())
            GTEST_SKIP() << readOnly.why().toStdString();
        Table t;
        ASSERT_TRUE(t.open(path()));
        EXPECT_TRUE(t.isReadOnly());
        EXPECT_EQ(t.text(1234, 1), QString::fromUtf8("измерение 1235"));
        EXPECT_EQ(readFile(journalPath), whole);
    }
    Table t;
    ASSERT_TRUE(t.open(path()));
    EXPECT_EQ(t.text(1234, 1), QString::fromUtf8("правка"));
    EXPECT_EQ(readFile(path()), changed);
}

// The journal of a table whose name takes all 255 bytes a name may have still has a name, always
// the same length; it gives nobody more than the table does, and nothing is left once the change
// is written. The change leaves the table the same file (in place), with today's date.
TEST_F(DbfJournal, TheJournalFitsAnyNameAndGivesNoWiderAccessThanTheTable) {
    const QString longName = dir_.filePath(QString(251, QLatin1Char('x')) + ".dbf");
    ASSERT_TRUE(QFile::copy(path(), longName));
    // An old date of last update: the edit makes it today's, as a whole rewrite does.
    QByteArray old = readFile(longName);
    old[1] = 101;
    old[2] = 2;
    old[3] = 3;
    ASSERT_TRUE(writeFile(longName, old));

    struct Mode {
        mode_t table;
        gid_t group;
    };
    for (const Mode& mode : {Mode{0600, 0}, Mode{0640, 12345}, Mode{0664, 0}, Mode{0604, 0}}) {
        SCOPED_TRACE(std::to_string(mode.table));
        ASSERT_EQ(::chmod(QFile::encodeName(longName).constData(), mode.table), 0);
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(QFile::encodeName(longName).constData(), 0, mode.group), 0);
        }
        struct stat table {};
        ASSERT_EQ(::stat(QFile::encodeName(longName).constData(), &table), 0);
        const auto identity = platform::files::identityAt(longName);

        struct stat made {};
        QString journalName;
        journal::setStepObserver([&](journal::Step step) {
            if (step != journal::Step::JournalFlushed)
                return;
            const QStringList names =
                QDir(dir_.path()).entryList({".dbf-journal-*"}, QDir::Files | QDir::Hidden);
            if (names.size() == 1) {
                journalName = names.front();
                ::stat(QFile::encodeName(dir_.filePath(journalName)).constData(), &made);
            }
        });
        Table t;
        ASSERT_TRUE(t.open(longName));
        const Status edited = t.setValue(7, 2, 12.5);
        journal::setStepObserver({});
        ASSERT_TRUE(edited) << edited.text.toStdString();
        EXPECT_EQ(journalName.size(), 29);
        EXPECT_EQ(made.st_mode & 0777 & ~table.st_mode, 0u) << "wider than the table";
        EXPECT_EQ(made.st_gid, table.st_gid);
        EXPECT_EQ(platform::files::identityAt(longName), identity) << "not written in place";
        EXPECT_EQ(t.lastUpdate(), QDate::currentDate());
        t.close();
        const QByteArray file = readFile(longName);
        const QDate today = QDate::currentDate();
        EXPECT_EQ(QDate(1900 + static_cast<unsigned char>(file[1]), file[2], file[3]), today);
        EXPECT_EQ(dbfRows(longName)[8][2], "12.5");
        EXPECT_EQ(entries(), QStringList({"t.db", QFileInfo(longName).fileName()}));
    }
}

// A change of up to kInPlaceRecords records is written in place; one of more, an append, and a
// pack write the table anew. On a disk with less free space than the table an edit still goes
// in, where writing the table anew cannot.
TEST_F(DbfJournal, AFewRecordsAreChangedInPlaceAndManyByANewTable) {
    const auto inPlace = [&](const TableChange& change) {
        Table t;
        EXPECT_TRUE(t.open(path()));
        const auto identity = platform::files::identityAt(path());
        EXPECT_TRUE(change(t));
        return platform::files::identityAt(path()) == identity;
    };
    const auto rowsChanged = [](std::size_t count) {
        return [count](Table& t) {
            std::vector<Table::Change> changes;
            for (std::size_t row = 0; row < count; ++row) {
                changes.push_back({static_cast<std::int64_t>(row * 50), 2, 1.25});
                changes.push_back({static_cast<std::int64_t>(row * 50), 1, QString("x")});
            }
            return t.setValues(changes);
        };
    };
    std::vector<std::int64_t> many;
    for (std::int64_t row = 0; row <= static_cast<std::int64_t>(Table::kInPlaceRecords); ++row)
        many.push_back(row * 3);
    const std::vector<std::int64_t> few(many.begin(), many.end() - 1);
    EXPECT_TRUE(inPlace(rowsChanged(Table::kInPlaceRecords)));
    EXPECT_FALSE(inPlace(rowsChanged(Table::kInPlaceRecords + 1)));
    EXPECT_TRUE(inPlace([&](Table& t) { return t.markDeleted(few); }));
    EXPECT_FALSE(inPlace([&](Table& t) { return t.markDeleted(many); }));
    EXPECT_FALSE(inPlace([](Table& t) { return t.append({Row{1.0}}); }));
    EXPECT_FALSE(inPlace([](Table& t) { return t.pack(); }));

    // A disk of 200 KB that the table of 120 KB and another file leave too little of for a second
    // copy.
    const QString disk = path("disk");
    ASSERT_TRUE(QDir().mkdir(disk));
    const platform::testing::ProgramRun run = platform::testing::RunInChild(
        [&] { return platform::testing::MountSmallDisk(disk, 200 * 1024); },
        [&] {
            const QString table = disk + "/t.db";
            if (!Table::create(table, kFields, numberedRows(2000)) ||
                !writeFile(disk + "/filler", QByteArray(60 * 1024, 'f')))
                return 2;
            const QByteArray before = readFile(table);
            Table t;
            if (!t.open(table))
                return 3;
            const Status appended = t.append({Row{1.0}});
            if (appended.kind != Status::Kind::Io ||
                appended.text !=
                    "Не удалось записать файл " + table + ": Недостаточно места на диске" ||
                readFile(table) != before)
                return 4;
            if (!t.setValue(3, 1, QString::fromUtf8("правка")) || t.text(3, 1) != "правка")
                return 5;
            t.close();
            Table again;
            return again.open(table) && again.text(3, 1) == "правка" ? 0 : 6;
        });
    if (run.exitCode == platform::testing::kChildUnprepared)
        GTEST_SKIP() << "no small disk can be mounted here";
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
}

// A colleague whose group may write the owner's table: a new file in its place would be the
// colleague's, not the owner's, so an append goes in place (the table stays the owner's file, its
// group and mode as they were); what only a new file can do (a pack, many rows changed) is
// refused with the reason. An append the disk cannot take is undone: the table stays byte for
// byte, and no journal is left.
TEST_F(DbfJournal, AColleagueAppendsInPlaceAndIsToldWhyHeCannotPack) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a colleague needs a second user: root only";
    ASSERT_TRUE(shareWithColleagues(dir_.path(), path()));
    struct stat shared {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &shared), 0);
    const platform::testing::ProgramRun run = platform::testing::RunInChild(
        [] { return platform::testing::BecomeUnprivileged({kColleagues}); },
        [&] {
            const QString reason = platform::files::accessChangeReason(path());
            if (reason.isEmpty()) {
                std::fprintf(stderr, "a new file would stay the owner's");
                return 2;
            }
            Table t;
            if (const Status opened = t.open(path()); !opened || t.isReadOnly()) {
                std::fprintf(stderr, "open: %s", qPrintable(opened.text));
                return 3;
            }
            const std::vector<Row> rows = numberedRows(2100);
            const Status appended = t.append({rows.begin() + 2000, rows.end()});
            const Status edited = t.setValue(2050, 1, QString::fromUtf8("правка"));
            const Status marked = t.markDeleted({1, 2});
            if (!appended || !edited || !marked || t.rowCount() != 2100) {
                std::fprintf(stderr, "%s %s %s", qPrintable(appended.text), qPrintable(edited.text),
                             qPrintable(marked.text));
                return 4;
            }
            const QByteArray before = readFile(path());
            const QString refusal = platform::files::writeFailure(path(), reason);
            std::vector<Table::Change> renumbered;
            for (std::int64_t row = 0; row < t.rowCount(); ++row)
                renumbered.push_back({row, 0, double(row + 1)});
            for (const Status& refused : {t.pack(), t.remove({7}), t.setValues(renumbered)}) {
                if (refused.kind != Status::Kind::Io || refused.text != refusal) {
                    std::fprintf(stderr, "not refused: %s", qPrintable(refused.text));
                    return 5;
                }
            }
            // A disk that takes 100 bytes more than the table has.
            {
                const platform::testing::FileSizeLimit limit(before.size() + 100);
                const Status full = t.append({rows.begin(), rows.begin() + 50});
                if (full.kind != Status::Kind::Io ||
                    full.text != "Не удалось записать файл " + path() +
                                     ": Файл превышает допустимый размер") {
                    std::fprintf(stderr, "append past the limit: %s", qPrintable(full.text));
                    return 6;
                }
            }
            if (readFile(path()) != before || t.rowCount() != 2100 ||
                QFile::exists(journalOf(path())))
                return 7;
            return t.append({rows.begin(), rows.begin() + 1}) ? 0 : 8;
        });
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    struct stat now {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &now), 0);
    EXPECT_EQ(now.st_ino, shared.st_ino);
    EXPECT_EQ(now.st_uid, 0u);
    EXPECT_EQ(now.st_gid, kColleagues);
    EXPECT_EQ(now.st_mode, shared.st_mode);
    const std::vector<QStringList> read = dbfRows(path());
    ASSERT_EQ(read.size(), 1u + 2101 - 2);
    EXPECT_EQ(read[2049][1], QString::fromUtf8("правка"));
    EXPECT_EQ(read.back()[0], "1");
    EXPECT_EQ(entries(), QStringList{"t.db"});
}
