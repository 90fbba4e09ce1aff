#include "platform/dbf/table.h"
#include "platform/testing/programrun.h"
#include "platform/testing/readers.h"
#include "platform/testing/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>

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

// Every change writes the table anew beside it, so a table in a folder that takes no new files
// opens read-only too, whatever the file's own mode.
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
// leaves no file of ours behind and the table opens again at once.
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

        int killed = 0;
        bool sawBefore = false, sawAfter = false;
        for (int point = 0; point <= 16; ++point) {
            fresh();
            killed += platform::testing::KillDuring(took * point / 12, [&] {
                Table t;
                if (t.open(table))
                    change.run(t);
            });
            const QByteArray found = readFile(table);
            ASSERT_TRUE(found == before || found == after)
                << "a mix after a kill at point " << point;
            sawBefore |= found == before;
            sawAfter |= found == after;
            EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden), QStringList{"t.db"});
            Table reopened;
            ASSERT_TRUE(reopened.open(table)) << "point " << point;
            EXPECT_EQ(reopened.rowCount(), found == before ? 20000 : rowsAfter);
            if (point % 8 == 0) { // dbfread agrees with our reader at either state
                EXPECT_EQ(dbfRows(table), found == before ? readBefore : readAfter);
            }
        }
        EXPECT_GT(killed, 0) << "no kill landed while the change ran";
        EXPECT_TRUE(sawBefore);
        std::printf("(%s: %d of 17 kills during the change; old table %s, new table %s)\n",
                    change.name, killed, sawBefore ? "seen" : "not seen",
                    sawAfter ? "seen" : "not seen");
    }
}
