#include "platform/dbf/journal.h"
#include "platform/dbf/table.h"
#include "platform/files/fileidentity.h"
#include "platform/testing/programrun.h"
#include "platform/testing/readers.h"
#include "platform/testing/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using platform::testing::readFile;
using platform::testing::writeFile;

using namespace platform::dbf;
using platform::testing::dbfRows;

namespace {

const std::vector<Field> kFields = {
    {"N", FieldType::Numeric, 18, 9},
    {"NAME", FieldType::Character, 12, 0},
    {"COUNT", FieldType::Numeric, 4, 0},
};

int byteAt(const QByteArray& bytes, qsizetype at) {
    return static_cast<unsigned char>(bytes[at]);
}

// Every row a reader finds (by its number, the first column) is the row as it was or as the
// change made it, and every row both have is there.
void expectEachRowOldOrNew(const std::vector<QStringList>& found,
                           const std::vector<QStringList>& before,
                           const std::vector<QStringList>& after) {
    const auto byNumber = [](const std::vector<QStringList>& rows) {
        std::map<QString, QStringList> rowOf;
        for (std::size_t i = 1; i < rows.size(); ++i)
            rowOf[rows[i].value(0)] = rows[i];
        return rowOf;
    };
    const auto foundRows = byNumber(found), old = byNumber(before), changed = byNumber(after);
    for (const auto& [number, row] : foundRows) {
        EXPECT_TRUE((old.contains(number) && old.at(number) == row) ||
                    (changed.contains(number) && changed.at(number) == row))
            << "row " << number.toStdString() << " is neither old nor new";
    }
    for (const auto& [number, row] : old) {
        if (changed.contains(number)) {
            EXPECT_TRUE(foundRows.contains(number)) << "row " << number.toStdString() << " lost";
        }
    }
}

class DbfTable : public ::testing::Test {
protected:
    QString path(const char* name = "t.db") const {
        return dir_.filePath(QString::fromLatin1(name));
    }
    QTemporaryDir dir_;
};

} // namespace

TEST_F(DbfTable, WritesWhatOtherReadersExpect) {
    const std::vector<Row> rows = {
        {35.5, QString::fromUtf8("бетон №5"), 3.0},
        {-0.25, QString::fromUtf8("↑ стрелка"), Value{}},
        {Value{}, QString(), 0.0},
    };
    ASSERT_TRUE(Table::create(path(), kFields, rows)) << "create";
    const QByteArray file = readFile(path());

    const int headerLength = 32 + 3 * 32 + 1, recordLength = 1 + 18 + 12 + 4;
    ASSERT_EQ(file.size(), headerLength + 3 * recordLength + 1);
    EXPECT_EQ(byteAt(file, 0), 0x03);
    const QDate today = QDate::currentDate();
    EXPECT_EQ(byteAt(file, 1) + 1900, today.year());
    EXPECT_EQ(byteAt(file, 2), today.month());
    EXPECT_EQ(byteAt(file, 3), today.day());
    EXPECT_EQ(byteAt(file, 4), 3);
    EXPECT_EQ(byteAt(file, 8) | byteAt(file, 9) << 8, headerLength);
    EXPECT_EQ(byteAt(file, 10) | byteAt(file, 11) << 8, recordLength);
    EXPECT_EQ(byteAt(file, 28), 0);    // no production index
    EXPECT_EQ(byteAt(file, 29), 0xC9); // code page 1251
    EXPECT_EQ(byteAt(file, headerLength - 1), 0x0D);
    EXPECT_EQ(byteAt(file, file.size() - 1), 0x1A);
    EXPECT_EQ(file.mid(headerLength, recordLength), QByteArray(" ") + QByteArray(6, ' ') +
                                                        QByteArray("35.500000000") +
                                                        QByteArray("\xE1\xE5\xF2\xEE\xED \xB9"
                                                                   "5    ") +
                                                        QByteArray("   3"));
    EXPECT_EQ(file.mid(headerLength + recordLength + 1, 18),
              QByteArray(6, ' ') + QByteArray("-0.250000000"));
    EXPECT_EQ(file.mid(headerLength + recordLength + 19, 3), QByteArray("? \xF1"));
    EXPECT_EQ(file.mid(headerLength + 2 * recordLength, recordLength),
              QByteArray(" ") + QByteArray(18 + 12, ' ') + QByteArray("   0")); // blanks, no '*'

    const std::vector<QStringList> expected = {
        {"N", "NAME", "COUNT"},
        {"35.5", QString::fromUtf8("бетон №5"), "3"},
        {"-0.25", QString::fromUtf8("? стрелка"), ""},
        {"", "", "0"},
    };
    EXPECT_EQ(dbfRows(path()), expected);

    Table table;
    ASSERT_TRUE(table.open(path()));
    EXPECT_EQ(table.rowCount(), 3);
    EXPECT_EQ(table.text(0, 1), QString::fromUtf8("бетон №5"));
    EXPECT_EQ(table.number(0, 0), 35.5);
    EXPECT_EQ(table.number(1, 2), std::nullopt);
    EXPECT_EQ(table.fieldIndex("count"), 2);
    EXPECT_EQ(table.lastUpdate(), today);
}

TEST_F(DbfTable, RefusesWhatDoesNotFitAndLeavesTheFileAsItWas) {
    struct Case {
        Row row;
        const char* why;
    };
    const std::vector<Case> cases = {
        {{123456789.0, QString("x"), 1.0}, "8 digits before the point in N(18,9)"},
        {{1.0, QString("x"), 12345.0}, "5 digits in N(4,0)"},
        {{1.0, QString("x"), -1000.0}, "sign makes 5 characters"},
        {{1.0, QString::fromUtf8("тринадцать бу"), 1.0}, "13 characters in C(12)"},
        {{1.0, 2.0, 1.0}, "number in a character field"},
        {{QString("1"), QString("x"), 1.0}, "text in a numeric field"},
        {{std::numeric_limits<double>::infinity(), QString("x"), 1.0}, "infinity"},
    };
    ASSERT_TRUE(Table::create(path(), kFields, {{1.0, QString("a"), 1.0}}));
    const QByteArray before = readFile(path());
    for (const Case& c : cases) {
        const Status created = Table::create(path("new.db"), kFields, {{}, c.row});
        EXPECT_EQ(created.kind, Status::Kind::Invalid) << c.why;
        EXPECT_FALSE(QFile::exists(path("new.db"))) << c.why;

        Table table;
        ASSERT_TRUE(table.open(path()));
        EXPECT_EQ(table.append({{2.0, QString("b"), 2.0}, c.row}).kind, Status::Kind::Invalid)
            << c.why;
        EXPECT_EQ(table.setValue(0, 1, c.row[1]).ok(), std::holds_alternative<QString>(c.row[1]) &&
                                                           std::get<QString>(c.row[1]).size() <= 12)
            << c.why;
        table.setValue(0, 1, QString("a"));
        table.close();
        EXPECT_EQ(readFile(path()), before) << c.why;
    }
    // The widest values that fit.
    EXPECT_TRUE(
        Table::create(path("new.db"), kFields, {{99999999.5, QString(12, QChar(0x0416)), -999.0}}));
}

TEST_F(DbfTable, IsOpenedExclusively) {
    ASSERT_TRUE(Table::create(path(), kFields));
    Table first, second;
    ASSERT_TRUE(first.open(path()));
    EXPECT_EQ(second.open(path()).kind, Status::Kind::InUse);
    EXPECT_EQ(Table::create(path(), kFields).kind, Status::Kind::InUse); // not replaced under it
    first.close();
    EXPECT_TRUE(second.open(path()));
    EXPECT_EQ(Table().open(path("missing.db")).kind, Status::Kind::Io);
}

// A table this process may read but not change opens read-only: it reads as always, every change
// is refused with its own status, and the file stays byte for byte.
TEST_F(DbfTable, AFileThatCannotBeWrittenOpensReadOnly) {
    ASSERT_TRUE(Table::create(path(), kFields, {Row{1.0, QString("abc"), 2.0}}));
    const QByteArray before = readFile(path());
    const platform::testing::ReadOnlyFile readOnly(path());
    if (!readOnly.ok())
        GTEST_SKIP() << readOnly.why().toStdString();
    Table table;
    ASSERT_TRUE(table.open(path()));
    EXPECT_TRUE(table.isReadOnly());
    EXPECT_EQ(table.text(0, 1), "abc");
    EXPECT_EQ(table.setValue(0, 1, QString("x")).kind, Status::Kind::ReadOnly);
    EXPECT_EQ(table.append({Row{2.0}}).kind, Status::Kind::ReadOnly);
    EXPECT_EQ(table.markDeleted({0}).kind, Status::Kind::ReadOnly);
    EXPECT_EQ(table.pack().kind, Status::Kind::ReadOnly);
    EXPECT_EQ(table.append({Row{2.0}}).text, "Таблица " + path() + " открыта только для чтения");
    EXPECT_EQ(Table().open(path()).kind, Status::Kind::InUse); // still one program at a time
    table.close();
    EXPECT_EQ(readFile(path()), before);
}

// Every change makes a file beside the table (the table anew, or the journal of a change in
// place), so a table in a folder that takes no new files opens read-only too, whatever the file's
// own mode.
TEST_F(DbfTable, ATableInAFolderThatTakesNoFilesOpensReadOnly) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir("locked"));
    const QString file = path("locked/t.db");
    ASSERT_TRUE(Table::create(file, kFields, {Row{1.0, QString("abc"), 2.0}}));
    const platform::testing::ReadOnlyFile locked(path("locked"));
    if (!locked.ok())
        GTEST_SKIP() << locked.why().toStdString();
    Table table;
    ASSERT_TRUE(table.open(file));
    EXPECT_TRUE(table.isReadOnly());
    EXPECT_EQ(table.append({Row{2.0}}).kind, Status::Kind::ReadOnly);
}

// A table named relative to a current folder whose name is no UTF-8 (code page 1251) is
// created, changed in place and as a whole, and found again with its journal.
TEST_F(DbfTable, ARelativeNameInAFolderWhoseNameIsNotUtf8) {
    const QByteArray folder = QFile::encodeName(dir_.path()) + "/\xcf\xe0\xef\xea\xe0";
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    const platform::testing::ProgramRun run = platform::testing::RunInChild(
        [&] { return ::chdir(folder.constData()) == 0; },
        [] {
            const auto say = [](const char* step, const Status& status) {
                std::fprintf(stderr, "%s: %s\n", step,
                             qPrintable(status ? QStringLiteral("ok") : status.text));
            };
            say("create", Table::create("t.db", kFields, {{1.0, QStringLiteral("а"), 2.0}}));
            Table table;
            say("open", table.open("t.db"));
            say("edit", table.setValue(0, 1, QStringLiteral("б")));
            say("append", table.append({{3.0, QStringLiteral("в"), 4.0}}));
            table.close();
            say("again", table.open("t.db"));
            std::fprintf(stderr, "%s %s\n", qPrintable(table.text(0, 1)),
                         qPrintable(table.text(1, 1)));
            return 0;
        });
    EXPECT_EQ(run.err.toStdString(),
              "create: ok\nopen: ok\nedit: ok\nappend: ok\nagain: ok\nб в\n");
    EXPECT_EQ(::unlink((folder + "/t.db").constData()), 0);
    EXPECT_EQ(::rmdir(folder.constData()), 0) << "something else was left in the folder";
}

TEST_F(DbfTable, AppendsEditsDeletesAndPacks) {
    ASSERT_TRUE(Table::create(path(), kFields));
    {
        Table table;
        ASSERT_TRUE(table.open(path()));
        std::vector<Row> batch;
        for (int i = 1; i <= 6; ++i)
            batch.push_back({double(i), QString::fromUtf8("ряд %1").arg(i), double(i * 10)});
        ASSERT_TRUE(table.append(batch));
        ASSERT_TRUE(table.append({{7.0, QString::fromUtf8("седьмой"), Value{}}}));
        ASSERT_TRUE(table.setValue(1, 1, QString::fromUtf8("правка")));
        ASSERT_TRUE(table.setValue(1, 2, Value{}));
        ASSERT_TRUE(table.markDeleted({0, 4}));
        EXPECT_TRUE(table.isDeleted(4));
        EXPECT_EQ(dbfRows(path(), true).size(), 3u); // names and the two deleted rows
        ASSERT_TRUE(table.pack());
        EXPECT_EQ(table.rowCount(), 5);
        EXPECT_EQ(table.text(0, 1), QString::fromUtf8("правка"));
    }
    const std::vector<QStringList> expected = {
        {"N", "NAME", "COUNT"},
        {"2.0", QString::fromUtf8("правка"), ""},
        {"3.0", QString::fromUtf8("ряд 3"), "30"},
        {"4.0", QString::fromUtf8("ряд 4"), "40"},
        {"6.0", QString::fromUtf8("ряд 6"), "60"},
        {"7.0", QString::fromUtf8("седьмой"), ""},
    };
    EXPECT_EQ(dbfRows(path()), expected);
    EXPECT_EQ(dbfRows(path(), true).size(), 1u); // no deleted rows left in the file
    const QByteArray file = readFile(path());
    EXPECT_EQ(file.size(), 32 + 3 * 32 + 1 + 5 * 35 + 1);
    EXPECT_EQ(byteAt(file, 4), 5);
}

TEST_F(DbfTable, FailedAppendLeavesTheFileByteForByte) {
    std::vector<Row> rows(40, Row{1.0, QString("abc"), 2.0});
    ASSERT_TRUE(Table::create(path(), kFields, rows));
    const QByteArray before = readFile(path());
    Table table;
    ASSERT_TRUE(table.open(path()));

    // A file-size limit just past the current end makes the write of the batch fail half-way.
    Status appended;
    {
        const platform::testing::FileSizeLimit limit(before.size() + 100);
        appended = table.append(rows);
    }
    EXPECT_EQ(appended.kind, Status::Kind::Io);
    EXPECT_EQ(appended.text,
              "Не удалось записать файл " + path() + ": Файл превышает допустимый размер");
    EXPECT_EQ(table.rowCount(), 40);
    EXPECT_EQ(readFile(path()), before);
    ASSERT_TRUE(table.append({rows[0]}));
    EXPECT_EQ(table.rowCount(), 41);
}

TEST_F(DbfTable, DamagedFilesAreRefused) {
    ASSERT_TRUE(Table::create(path("good.db"), kFields,
                              {{1.0, QString("a"), 1.0}, {2.0, QString("b"), 2.0}}));
    const QByteArray good = readFile(path("good.db"));
    const auto patched = [&good](int at, std::initializer_list<int> bytes) {
        QByteArray b = good;
        for (int v : bytes)
            b[at++] = static_cast<char>(v);
        return b;
    };
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const std::vector<Case> cases = {
        {"empty file", QByteArray()},
        {"truncated header", good.left(40)},
        {"header length past the file", patched(8, {0xFF, 0x7F})},
        {"descriptors past the header", patched(8, {32 + 32 + 1, 0})},
        {"no end of descriptors", patched(32 + 3 * 32, {'X'})},
        {"record count beyond the file", patched(4, {3, 0, 0, 0})},
        {"huge record count", patched(4, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"record length not the widths", patched(10, {36, 0})},
        {"numeric field too wide", patched(32 + 16, {40})},
        {"unknown field type", patched(32 + 11, {'M'})},
        {"field of width 0", patched(32 + 32 + 16, {0})},
        {"garbage", QByteArray(600, '\x5A')},
        {"another version", patched(0, {0x8B})},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(writeFile(path("bad.db"), c.bytes));
        Table table;
        EXPECT_EQ(table.open(path("bad.db")).kind, Status::Kind::Damaged) << c.name;
        EXPECT_FALSE(table.isOpen()) << c.name;
    }
    // A file cut inside the last record is damaged; one without the end mark is not.
    ASSERT_TRUE(writeFile(path("bad.db"), good.left(good.size() - 2)));
    EXPECT_EQ(Table().open(path("bad.db")).kind, Status::Kind::Damaged);
    ASSERT_TRUE(writeFile(path("bad.db"), good.left(good.size() - 1)));
    EXPECT_TRUE(Table().open(path("bad.db")));
}

// A table killed at any moment of a change (a user's kill, a power cut) is the table as it was or
// as the change made it, for our reader and for python3-dbfread alike, never a mix; the kill
// leaves no file of ours behind but the journal of a change in place, which the next open
// completes or removes, and the table opens again at once.
TEST_F(DbfTable, AKillDuringAChangeLeavesTheOldTableOrTheNewOne) {
    const std::vector<Field> fields = {
        {"N", FieldType::Numeric, 10, 0},
        {"TEXT", FieldType::Character, 100, 0},
        {"VALUE", FieldType::Numeric, 10, 2},
    };
    std::vector<Row> rows;
    for (int i = 0; i < 20000; ++i)
        rows.push_back({double(i + 1), QString::fromUtf8("измерение %1").arg(i + 1), i / 4.0});
    const std::vector<Row> more(rows.begin(), rows.begin() + 8000);
    std::vector<std::int64_t> everySeventh;
    for (std::int64_t row = 0; row < 20000; row += 7)
        everySeventh.push_back(row);

    const QString original = path("original.db");
    ASSERT_TRUE(Table::create(original, fields, rows));
    const QByteArray before = readFile(original);
    struct Change {
        const char* name;
        std::function<Status(Table&)> run;
        bool inPlace = false; // a few records, written in place through the journal
    };
    const Change changes[] = {
        {"append", [&](Table& t) { return t.append(more); }},
        {"delete and pack", [&](Table& t) { return t.remove(everySeventh); }},
        {"renumber",
         [&](Table& t) {
             std::vector<Table::Change> numbers;
             for (std::int64_t row = 0; row < t.rowCount(); ++row)
                 numbers.push_back({row, 0, double(t.rowCount() - row)});
             return t.setValues(numbers);
         }},
        {"edit one cell",
         [&](Table& t) { return t.setValue(12345, 1, QString::fromUtf8("правка")); }, true},
        {"mark a few rows deleted",
         [&](Table& t) {
             return t.markDeleted({5, 9000, 19999});
         },
         true},
    };
    ASSERT_TRUE(QDir(dir_.path()).mkdir("kill"));
    const QDir folder(path("kill"));
    const QString table = folder.filePath("t.db");
    const auto fresh = [&] {
        QFile::remove(table);
        ASSERT_TRUE(writeFile(table, before));
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // The table after the change, and how long opening and changing take here and now.
        fresh();
        QByteArray after;
        std::chrono::microseconds took{};
        std::int64_t rowsAfter = 0;
        {
            const auto start = std::chrono::steady_clock::now();
            Table t;
            ASSERT_TRUE(t.open(table));
            ASSERT_TRUE(change.run(t));
            took = std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::steady_clock::now() - start);
            rowsAfter = t.rowCount();
        }
        after = readFile(table);
        ASSERT_NE(after, before);
        const std::vector<QStringList> readBefore = dbfRows(original);
        const std::vector<QStringList> readAfter = dbfRows(table);

        int killed = 0, journalsLeft = 0;
        bool sawBefore = false, sawAfter = false;
        for (int point = 0; point <= 16; ++point) {
            fresh();
            killed += platform::testing::KillDuring(took * point / 12, [&] {
                Table t;
                if (t.open(table))
                    change.run(t);
            });
            if (change.inPlace) {
                // Until the next open completes the change from its journal (or finds none
                // whole), each value in the file is old or new, and so is each row dbfread reads.
                const QByteArray found = readFile(table);
                ASSERT_EQ(found.size(), before.size());
                for (qsizetype i = 0; i < found.size(); ++i) {
                    ASSERT_TRUE(found[i] == before[i] || found[i] == after[i])
                        << "byte " << i << " neither old nor new after a kill at point " << point;
                }
                if (point % 4 == 0) {
                    expectEachRowOldOrNew(dbfRows(table), readBefore, readAfter);
                }
                const QStringList left = folder.entryList(QDir::Files | QDir::Hidden);
                EXPECT_TRUE(left == QStringList{"t.db"} ||
                            (left.size() == 2 && left.contains("t.db") &&
                             left.contains(QFileInfo(journal::pathFor(table)).fileName())))
                    << left.join(' ').toStdString();
                journalsLeft += left.size() == 2;
                ASSERT_TRUE(Table().open(table)) << "point " << point; // completes or removes
            }
            const QByteArray found = readFile(table);
            ASSERT_TRUE(found == before || found == after)
                << "a mix after a kill at point " << point;
            sawBefore |= found == before;
            sawAfter |= found == after;
            Table reopened;
            ASSERT_TRUE(reopened.open(table)) << "point " << point;
            // Nothing else once the table is open again (a kill as the new table took its place
            // may leave its copy beside it until then).
            EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden), QStringList{"t.db"});
            EXPECT_EQ(reopened.rowCount(), found == before ? 20000 : rowsAfter);
            if (point % 8 == 0) { // dbfread agrees with our reader at either state
                EXPECT_EQ(dbfRows(table), found == before ? readBefore : readAfter);
            }
        }
        EXPECT_GT(killed, 0) << "no kill landed while the change ran";
        // A change in place is old only until its journal is whole, a moment a busy machine's
        // timed kills may all miss; DbfJournal kills it at each of its steps instead.
        if (!change.inPlace) {
            EXPECT_TRUE(sawBefore);
        }
        std::printf("(%s: %d of 17 kills during the change; old table %s, new table %s; %d "
                    "journals left)\n",
                    change.name, killed, sawBefore ? "seen" : "not seen",
                    sawAfter ? "seen" : "not seen", journalsLeft);
    }
}

// A change goes only to the file the table opened. When the name has come to stand for another
// file (another table moved over it, the table deleted, the stick pulled and another mounted at
// its place), every change is refused with Replaced and writes nothing anywhere: the other file
// stays byte for byte, and the table in memory as it was. "Save as" then writes the table from
// memory and goes on with the new file.
TEST_F(DbfTable, AChangeGoesOnlyToTheFileTheTableOpened) {
    const QString stick = path("STICK");
    const QString table = stick + "/t.db";
    std::vector<Row> rows;
    for (int i = 1; i <= 40; ++i)
        rows.push_back({double(i), QString::fromUtf8("ряд %1").arg(i), double(i)});
    const std::vector<Row> colleagueRows = {{7.0, QString::fromUtf8("чужая"), 7.0}};
    struct Case {
        const char* name;
        std::function<bool()> replace; // makes the name stand for another file, or for none
        bool otherTable;
    };
    const Case cases[] = {
        {"another table moved over it",
         [&] {
             return Table::create(stick + "/colleague.db", kFields, colleagueRows) &&
                    ::rename(QFile::encodeName(stick + "/colleague.db").constData(),
                             QFile::encodeName(table).constData()) == 0;
         },
         true},
        {"the table deleted", [&] { return QFile::remove(table); }, false},
        {"another stick mounted at its place",
         [&] {
             return QDir().rename(stick, path("STICK.pulled")) && QDir().mkdir(stick) &&
                    Table::create(table, kFields, colleagueRows);
         },
         true},
    };
    struct Refused {
        const char* name;
        std::function<Status(Table&)> change;
    };
    const Refused changes[] = {
        {"edit one cell", [](Table& t) { return t.setValue(0, 1, QString("x")); }},
        {"edit many rows",
         [](Table& t) {
             std::vector<Table::Change> numbers;
             for (std::int64_t row = 0; row < t.rowCount(); ++row)
                 numbers.push_back({row, 0, double(row + 100)});
             return t.setValues(numbers);
         }},
        {"append", [](Table& t) { return t.append({Row{41.0}}); }},
        {"mark deleted",
         [](Table& t) {
             return t.markDeleted({1, 2});
         }},
        {"delete", [](Table& t) { return t.remove({3}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(path("STICK.pulled")).removeRecursively();
        QDir(stick).removeRecursively();
        ASSERT_TRUE(QDir().mkdir(stick));
        ASSERT_TRUE(Table::create(table, kFields, rows));
        const QByteArray mine = readFile(table);
        Table t;
        ASSERT_TRUE(t.open(table));
        ASSERT_TRUE(c.replace());
        const QByteArray other = readFile(table);
        const QStringList entries = QDir(stick).entryList(QDir::Files | QDir::Hidden);
        for (const Refused& change : changes) {
            SCOPED_TRACE(change.name);
            const Status refused = change.change(t);
            EXPECT_EQ(refused.kind, Status::Kind::Replaced);
            EXPECT_EQ(refused.text, "Файл " + table +
                                        " заменен или удален другой программой: изменения в него "
                                        "не записаны");
            EXPECT_EQ(readFile(table), other);
            EXPECT_EQ(QFile::exists(table), c.otherTable);
            EXPECT_EQ(QDir(stick).entryList(QDir::Files | QDir::Hidden), entries);
            EXPECT_EQ(t.rowCount(), 40);
            EXPECT_EQ(t.text(0, 1), QString::fromUtf8("ряд 1"));
            EXPECT_FALSE(t.isDeleted(1));
        }
        // A name that another file has meanwhile is not taken when the user said so; the table
        // stays the one opened before.
        if (c.otherTable) {
            const Status kept = t.saveAs(table, platform::files::Place::OnlyIfFree);
            EXPECT_EQ(kept.kind, Status::Kind::Io);
            EXPECT_EQ(readFile(table), other);
            EXPECT_EQ(t.setValue(0, 1, QString("x")).kind, Status::Kind::Replaced);
        }
        // "Сохранить как…" under the same name: the table from memory, open and locked again.
        ASSERT_TRUE(t.saveAs(table));
        EXPECT_EQ(readFile(table), mine);
        EXPECT_EQ(t.path(), table);
        EXPECT_EQ(Table().open(table).kind, Status::Kind::InUse);
        ASSERT_TRUE(t.setValue(0, 1, QString::fromUtf8("правка")));
        ASSERT_TRUE(t.append({Row{41.0}}));
        EXPECT_EQ(dbfRows(table)[1][1], QString::fromUtf8("правка"));
        EXPECT_EQ(dbfRows(table).size(), 42u);
        t.close();
        // The file it replaced is nowhere written (a stick pulled keeps its own table).
        if (QFile::exists(path("STICK.pulled/t.db"))) {
            EXPECT_EQ(readFile(path("STICK.pulled/t.db")), mine);
        }
    }

    // Under a new name: the table goes on there, and the file opened before is let go.
    ASSERT_TRUE(Table::create(table, kFields, rows));
    Table t;
    ASSERT_TRUE(t.open(table));
    ASSERT_TRUE(t.saveAs(path("copy.db"), platform::files::Place::OnlyIfFree));
    EXPECT_EQ(t.path(), path("copy.db"));
    ASSERT_TRUE(t.setValue(2, 1, QString::fromUtf8("копия")));
    EXPECT_EQ(dbfRows(path("copy.db"))[3][1], QString::fromUtf8("копия"));
    EXPECT_EQ(dbfRows(table)[3][1], QString::fromUtf8("ряд 3"));
    EXPECT_TRUE(Table().open(table));
}

// A program that opened the table just before another one replaced it must not keep the old
// file's lock and read the old rows: after locking, the name is checked to stand for the locked
// file still, and the table is opened anew when it does not. Here another process replaces the
// table as fast as it can, always locking the new file before it takes the name (as our own
// changes do): every open meanwhile finds the table in use.
TEST_F(DbfTable, AnOpenNeverHoldsAFileThatWasReplacedMeanwhile) {
    ASSERT_TRUE(Table::create(path(), kFields, {{1.0, QString("a"), 1.0}}));
    const QByteArray bytes = readFile(path());
    const QByteArray name = QFile::encodeName(path()), next = QFile::encodeName(path("next.db"));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = platform::testing::ForkAlone();
    if (child == 0) {
        int held = ::open(name.constData(), O_RDWR | O_CLOEXEC);
        ::flock(held, LOCK_EX);
        [[maybe_unused]] const ssize_t said = ::write(ready[1], "x", 1);
        for (;;) { // until it is killed
            const int fd = ::open(next.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            ::flock(fd, LOCK_EX);
            [[maybe_unused]] const ssize_t written = ::write(fd, bytes.constData(), bytes.size());
            ::rename(next.constData(), name.constData());
            ::close(held);
            held = fd;
        }
    }
    ASSERT_GT(child, 0);
    char go = 0;
    ASSERT_EQ(::read(ready[0], &go, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    // Until the race has been seen a few times (or for 10 s at most, however fast the machine).
    int opens = 0, opened = 0, staleLocks = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (staleLocks < 5 && std::chrono::steady_clock::now() < deadline) {
        Table t;
        ++opens;
        opened += t.open(path()).ok();
        // What an open without the check would have held: the lock of a file replaced already.
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            platform::files::identityOf(fd) != platform::files::identityAt(path()))
            ++staleLocks;
        if (fd >= 0)
            ::close(fd);
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(opened, 0) << "of " << opens << " opens while the table was another program's";
    std::printf("(%d opens while the table was replaced; %d times the lock was a replaced "
                "file's)\n",
                opens, staleLocks);
    EXPECT_TRUE(Table().open(path())); // once that program has ended
}

// A new table put where the name is free, never over a file that took the name meanwhile.
TEST_F(DbfTable, ANewTableTakesOnlyAFreeNameWhenToldSo) {
    ASSERT_TRUE(Table::create(path(), kFields, {}, platform::files::Place::OnlyIfFree));
    ASSERT_TRUE(writeFile(path("taken.db"), "a user's file"));
    const Status refused = Table::create(path("taken.db"), kFields, {{1.0, QString("a"), 1.0}},
                                         platform::files::Place::OnlyIfFree);
    EXPECT_EQ(refused.kind, Status::Kind::Io);
    EXPECT_TRUE(refused.text.startsWith("Не удалось записать файл " + path("taken.db") + ": "))
        << refused.text.toStdString();
    EXPECT_EQ(readFile(path("taken.db")), "a user's file");
    EXPECT_TRUE(Table().open(path()));
}

// The window's grids read the table on their thread while a change runs on another one: every
// read sees the table as it was before a change or as the change left it, and the reads inside a
// ReadScope all see one and the same table. Each row keeps A + B = 1000 and TEXT = "ряд N" through
// every change, which changes both fields of a row at once (in place, or the table anew), appends
// rows, marks them deleted, removes them and saves the table under another name.
TEST_F(DbfTable, ReadersOnAnotherThreadSeeTheTableBeforeOrAfterAChange) {
    const std::vector<Field> fields = {
        {"N", FieldType::Numeric, 10, 0},
        {"A", FieldType::Numeric, 10, 0},
        {"B", FieldType::Numeric, 10, 0},
        {"TEXT", FieldType::Character, 20, 0},
    };
    int next = 0;
    const auto newRow = [&next] {
        ++next;
        const double a = next * 37 % 1000;
        return Row{double(next), a, 1000 - a, QString::fromUtf8("ряд %1").arg(next)};
    };
    std::vector<Row> rows;
    for (int i = 0; i < 3000; ++i)
        rows.push_back(newRow());
    ASSERT_TRUE(Table::create(path(), fields, rows));
    Table table;
    ASSERT_TRUE(table.open(path()));

    std::atomic<bool> done{false};
    std::atomic<int> scans{0}, reads{0}, faults{0};
    std::string firstFault;
    const auto fault = [&](const std::string& what) {
        if (faults++ == 0)
            firstFault = what;
    };
    std::thread reader([&] {
        std::uint32_t seed = 1;
        while (!done) {
            // Single reads, as a grid paints: whole values, whatever the change meanwhile.
            for (int i = 0; i < 200; ++i) {
                seed = seed * 1103515245 + 12345;
                const std::int64_t count = table.rowCount();
                const std::int64_t row = static_cast<std::int64_t>(seed >> 8) % (count + 10);
                const Value a = table.value(row, 1);
                const QString text = table.text(row, 3);
                const bool empty = std::holds_alternative<std::monostate>(a);
                if (row < count - 200 && (empty || !text.startsWith(QString::fromUtf8("ряд "))))
                    fault("row " + std::to_string(row) + " read empty");
                if (!empty && (std::get<double>(a) < 0 || std::get<double>(a) > 999))
                    fault("a torn number");
                const QString at = table.path();
                if (at != path() && at != path("saved.db"))
                    fault("a torn path");
                ++reads;
            }
            // A scan of one state.
            {
                const Table::ReadScope scope(table);
                const std::int64_t count = table.rowCount();
                for (std::int64_t row = 0; row < count; ++row) {
                    const auto n = table.number(row, 0), a = table.number(row, 1),
                               b = table.number(row, 2);
                    if (!n || !a || !b || *a + *b != 1000 ||
                        table.text(row, 3) != QString::fromUtf8("ряд %1").arg(*n))
                        fault("row " + std::to_string(row) + " between two states");
                }
                if (table.value(count, 0).index() != 0 || table.isDeleted(count))
                    fault("a row past the end");
            }
            ++scans;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });

    std::uint32_t seed = 7;
    const auto some = [&](int count) {
        std::vector<std::int64_t> picked;
        for (int i = 0; i < count; ++i) {
            seed = seed * 1664525 + 1013904223;
            picked.push_back((seed >> 8) % table.rowCount());
        }
        return picked;
    };
    const auto edit = [&](int count) {
        std::vector<Table::Change> changes;
        for (const std::int64_t row : some(count)) {
            const double a = (seed >> 4) % 1000;
            changes.push_back({row, 1, a});
            changes.push_back({row, 2, 1000 - a});
        }
        return table.setValues(changes);
    };
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(edit(3)); // in place
        ASSERT_TRUE(edit(400));   // the table anew
        std::vector<Row> more;
        for (int i = 0; i < 300; ++i)
            more.push_back(newRow());
        ASSERT_TRUE(table.append(more));
        ASSERT_TRUE(table.markDeleted(some(5)));
        ASSERT_TRUE(table.remove(some(200)));
        if (round == 4) {
            ASSERT_TRUE(table.saveAs(path("saved.db")));
        }
    }
    done = true;
    reader.join();
    EXPECT_EQ(faults, 0) << firstFault;
    EXPECT_GT(scans, 10);
    std::printf("(%d scans and %d single reads while the table changed)\n", scans.load(),
                reads.load());
}
