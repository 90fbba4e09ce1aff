// "Создать" and "Дополнить" without a window: from image files and from a download.

#include "comload/forms/commandline.h"
#include "comload/session/tablebatch.h"
#include "platform/testing/readers.h"

#include "comload/core/tablecommands.h"
#include "platform/testing/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::testing::readFile;

using namespace comload;

namespace {

QString golden(const char* name) {
    return QStringLiteral(COMLOAD_TEST_DATA "/") + name + ".bin";
}

struct BatchRun {
    int status = -1;
    QString out, err;
};

// Both text streams write into the strings of the returned BatchRun, so one call gives the batch's
// status together with everything it printed to each stream; tests that set no port pass the
// default-constructed download.
BatchRun run(const TableBatch& batch, const HeadlessDownload& download = {}) {
    BatchRun result;
    QTextStream out(&result.out), err(&result.err);
    result.status = RunTableBatch(batch, download, out, err);
    return result;
}

// Builds a --create batch; empty generation and version stand for options not given, which
// checkTableBatch accepts as OptionCombinations shows.
TableBatch createFrom(const QString& table, const QString& image, const QString& generation = {},
                      const QString& version = {}) {
    TableBatch batch;
    batch.table = table;
    batch.create = true;
    batch.image = image;
    batch.generation = generation;
    batch.softwareVersion = version;
    return batch;
}

// The --append counterpart of createFrom; it takes no software version, so none of the append
// tests set one.
TableBatch appendFrom(const QString& table, const QString& image, const QString& generation = {}) {
    TableBatch batch;
    batch.table = table;
    batch.append = true;
    batch.image = image;
    batch.generation = generation;
    return batch;
}

} // namespace

// Each image is turned into a new table and compared row by row with the golden .rows file next to
// it; the first case gives neither generation nor version, so the batch must work them out from
// the image alone.
TEST(TableBatch, CreatesFromImageFilesOfEachGeneration) {
    QTemporaryDir dir;
    struct Case {
        const char* image;
        const char* generation;
        const char* version;
    };
    const Case cases[] = {
        {"zorb03-current", "", ""},
        {"zorb03-current", "3", "070219"},
        {"zorb03-earlier", "3", "070218"},
        {"zorb01", "1", ""},
        {"zorb02", "2", ""},
    };
    for (const Case& c : cases) {
        const QString table = dir.filePath("t.db");
        // The previous case's table is removed first because --create refuses an existing file
        // with status 1, as RefusalsNameTheFileAndTheCause checks.
        QFile::remove(table);
        const BatchRun result = run(createFrom(table, golden(c.image), c.generation, c.version));
        EXPECT_EQ(result.status, 0) << c.image << result.err.toStdString();
        // A successful run prints nothing to either stream.
        EXPECT_TRUE(result.out.isEmpty() && result.err.isEmpty());
        // The same rows as the golden table of that image.
        QStringList expected =
            QString::fromUtf8(readFile(QStringLiteral(COMLOAD_TEST_DATA "/") + c.image + ".rows"))
                .split('\n', Qt::SkipEmptyParts);
        // Every record comes back as a list of fields; joining them with ';' gives the form of the
        // lines in the .rows file.
        std::vector<QStringList> rows = platform::testing::dbfRows(table);
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(expected.size())) << c.image;
        for (std::size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].join(';'), expected[static_cast<qsizetype>(i)]) << c.image;
    }
}

TEST(TableBatch, FailuresLeaveNoNewFileAndNoChangedTable) {
    QTemporaryDir dir;
    const QString damagedImage = dir.filePath("damaged.bin");
    QByteArray bytes = readFile(golden("zorb03-current"));
    // The damaged image differs from the golden one only in its first byte, and that alone must
    // make the run refuse it.
    bytes[0] = char(0x40);
    {
        QFile file(damagedImage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    BatchRun result = run(createFrom(dir.filePath("new.db"), damagedImage));
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.startsWith("Данные прибора повреждены"));
    // A refused create leaves no partly written file behind.
    EXPECT_FALSE(QFile::exists(dir.filePath("new.db")));

    result = run(createFrom(dir.filePath("new.db"), dir.filePath("missing.bin")));
    EXPECT_EQ(result.status, 1);
    EXPECT_FALSE(QFile::exists(dir.filePath("new.db")));

    // Append: a damaged image leaves the table byte for byte; a damaged table is the system's
    // message.
    const QString table = dir.filePath("t.db");
    // A good table is created first so that the refused append below has a file to leave
    // untouched.
    ASSERT_EQ(run(createFrom(table, golden("zorb03-current"))).status, 0);
    const QByteArray before = readFile(table);
    TableBatch append = appendFrom(table, damagedImage);
    result = run(append);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(readFile(table), before);

    // A golden image read as a table must fail as a database, giving exactly the fixed message
    // plus a newline.
    append.table = golden("zorb01"); // not a table
    append.image = golden("zorb01");
    result = run(append);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "База данных повреждена !\n");
}

// ЗОРБЕЛ.01 records carry no date, so appending the very image the table was made from adds all of
// its records again instead of skipping them.
TEST(TableBatch, AppendPrintsTheAddedRowsPerSection) {
    QTemporaryDir dir;
    const QString table = dir.filePath("t.db");
    ASSERT_EQ(run(createFrom(table, golden("zorb01"), "1")).status, 0);
    const BatchRun result = run(appendFrom(table, golden("zorb01"), "1"));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "Добавлено записей в базовый метод: 3\n"
                          "Добавлено записей в индивидуальный метод: 2\n"
                          "ЗОРБЕЛ.01 не хранит дату измерения: добавлены все 5 записей\n");
    // Ten of these rows are the five records twice, once from the create and once from the append.
    EXPECT_EQ(platform::testing::dbfRows(table).size(), 1u + 10u);
}

TEST(TableBatch, DownloadGivesTheImageItsTypeAndLayout) {
    QTemporaryDir dir;
    const QByteArray bytes = readFile(golden("zorb03-earlier"));
    QString portAsked;
    // Stands in for the instrument: records the port it was asked for and fills the image buffer,
    // its length, type 3 and the version string, then reports success.
    const HeadlessDownload download = [&](const QString& port, InstrumentImage& image, QString*) {
        portAsked = port;
        std::copy(bytes.begin(), bytes.end(), image.FlashImage.begin());
        image.ImageLength = static_cast<std::uint16_t>(bytes.size());
        image.InstrumentType = 3;
        image.VersionNumber = "061231";
        return true;
    };
    TableBatch batch;
    batch.table = dir.filePath("t.db");
    batch.create = true;
    batch.port = "/dev/ttyUSB7";
    EXPECT_EQ(run(batch, download).status, 0);
    EXPECT_EQ(portAsked, "/dev/ttyUSB7");
    // Version 061231 comes before 070219, the version the first test gives the current image, and
    // the row read back is expected in the earlier layout.
    EXPECT_EQ(platform::testing::dbfRows(batch.table).at(1).at(30), "B15"); // the earlier layout

    // A failing download puts its reason in error; the run must print that reason plus a newline,
    // return 1 and create no table.
    const HeadlessDownload silent = [](const QString&, InstrumentImage&, QString* error) {
        *error = "Прибор не обнаружен!";
        return false;
    };
    batch.table = dir.filePath("none.db");
    const BatchRun result = run(batch, silent);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Прибор не обнаружен!\n");
    EXPECT_FALSE(QFile::exists(batch.table));
}

TEST(TableBatch, OptionCombinations) {
    // Starts from a valid --create of t.db, applies one edit and reports whether checkTableBatch
    // returned no message, so each line below tests a single option rule.
    const auto check = [](auto edit) {
        TableBatch batch;
        batch.table = "t.db";
        batch.create = true;
        edit(batch);
        return checkTableBatch(batch).isEmpty();
    };
    EXPECT_TRUE(check([](TableBatch&) {}));
    EXPECT_TRUE(check([](TableBatch& b) {
        b.image = "i.bin";
        b.generation = "2";
        b.softwareVersion = "070219";
    }));
    EXPECT_FALSE(check([](TableBatch& b) { b.append = true; }));
    EXPECT_FALSE(check([](TableBatch& b) { b.table.clear(); }));
    EXPECT_FALSE(check([](TableBatch& b) { b.generation = "2"; })); // without --image
    EXPECT_FALSE(check([](TableBatch& b) {
        b.image = "i.bin";
        b.generation = "4";
    }));
    EXPECT_FALSE(check([](TableBatch& b) {
        b.image = "i.bin";
        b.softwareVersion = "7021";
    }));
    EXPECT_FALSE(check([](TableBatch& b) {
        b.image = "i.bin";
        b.port = "/dev/ttyS0";
    }));
}

// Each case lists the arguments, the expected usage fault and the flags and table the parse should
// set; for cases with a fault only the fault text is checked.
TEST(TableBatch, CommandLineForms) {
    struct Case {
        QStringList args;
        const char* fault; // the usage fault, in Russian and naming the options; "" when none
        bool create, append;
        const char* table;
    };
    const Case cases[] = {
        {{"--create", "t.db", "--image", "i.bin", "--generation", "2"}, "", true, false, "t.db"},
        {{"--create", "t.db", "--port", "/dev/ttyUSB0"}, "", true, false, "t.db"},
        {{"t.db", "--append", "--image", "i.bin", "--software-version", "070219"},
         "",
         false,
         true,
         "t.db"},
        {{"t.db", "--append"}, "", false, true, "t.db"},
        {{"--append", "--image", "i.bin"}, "--append: укажите таблицу TABLE.db", false, true, ""},
        {{"t.db", "--create", "u.db"}, "эти параметры не задаются вместе", true, false, "u.db"},
        {{"--create", "t.db", "--receive", "i.bin"},
         "эти параметры не задаются вместе",
         true,
         false,
         "t.db"},
        {{"--create", "t.db", "--image", "i.bin", "--port", "p"},
         "--port и --image не задаются вместе",
         true,
         false,
         "t.db"},
        {{"t.db", "--generation", "1"},
         "--image, --generation и --software-version нужны только с --create или --append",
         false,
         false,
         ""},
        {{"--create", "t.db", "--image", "i.bin", "--generation", "5"},
         "--generation: укажите 1, 2 или 3",
         true,
         false,
         "t.db"},
        {{"--create", "t.db", "--generation", "1"},
         "--generation и --software-version нужны только с --image",
         true,
         false,
         "t.db"},
        {{"--create", "t.db", "--image", "i.bin", "--software-version", "7.2.19"},
         "--software-version: укажите шесть цифр (NNNNNN)",
         true,
         false,
         "t.db"},
        {{"t.db", "--create", "u.db", "--append"},
         "--create и --append не задаются вместе",
         true,
         true,
         "u.db"},
    };
    for (const Case& c : cases) {
        const CommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(line.error, QString::fromUtf8(c.fault)) << c.args.join(' ').toStdString();
        // After a fault the parse result is not used, so its flags and table are not compared.
        if (!line.error.isEmpty())
            continue;
        // A valid batch form must run headless and keep the table in batch.table, leaving the
        // window's own table field empty.
        EXPECT_TRUE(line.headless());
        EXPECT_EQ(line.batch.create, c.create);
        EXPECT_EQ(line.batch.append, c.append);
        EXPECT_EQ(line.batch.table, QString::fromLatin1(c.table));
        EXPECT_TRUE(line.table.isEmpty());
    }
}

// What the command line refuses, each with its own message naming the file; nothing stored changes.
TEST(TableBatch, RefusalsNameTheFileAndTheCause) {
    // One ЗОРБЕЛ.03 table serves as the target of every refusal, and its bytes are kept for
    // comparison after each one.
    QTemporaryDir dir;
    const QString table = dir.filePath("t.db");
    ASSERT_EQ(run(createFrom(table, golden("zorb03-current"))).status, 0);
    const QByteArray before = readFile(table);
    TableBatch append = appendFrom(table, golden("zorb01"), "1");
    struct Case {
        const char* what;
        TableBatch batch;
        QString message;
    };
    // A copy of the valid append that points at a table that does not exist.
    TableBatch missing = append;
    missing.table = dir.filePath("missing.db");
    const Case cases[] = {
        {"an existing table is not replaced", createFrom(table, golden("zorb03-current")),
         "Файл " + table + " уже существует: новая таблица не записана поверх него.\n"},
        {"another generation is not mixed in", append,
         "Таблица содержит измерения ЗОРБЕЛ.03, а принят архив ЗОРБЕЛ.01. Измерения другого "
         "прибора в эту таблицу не добавлены.\n"},
        {"a missing table", missing, "Файл " + missing.table + " не найден\n"},
    };
    for (const Case& c : cases) {
        const BatchRun result = run(c.batch);
        EXPECT_EQ(result.status, 1) << c.what;
        EXPECT_EQ(result.err, c.message) << c.what;
        // No refusal may change a single byte of the existing table.
        EXPECT_EQ(readFile(table), before) << c.what;
    }
    // Refusing a missing table must not create it either.
    EXPECT_FALSE(QFile::exists(missing.table));

    // A table held open by another program (another comload, say).
    platform::dbf::Table held;
    // Holding the table open through the dbf library is what the run must detect and report as
    // busy.
    ASSERT_TRUE(held.open(table));
    // Matching generation and image remove the mismatch refusal, so the open handle is the only
    // cause left.
    append.generation = "3";
    append.image = golden("zorb03-current");
    const BatchRun busy = run(append);
    EXPECT_EQ(busy.status, 1);
    EXPECT_EQ(busy.err, "Файл " + table + " открыт другой программой\n");
}

// A write that the system stops (here the file-size limit of the process, as `ulimit -f` sets
// it) says why in Russian and leaves nothing changed and no file behind.
TEST(TableBatch, AStoppedWriteSaysWhyAndChangesNothing) {
    QTemporaryDir dir;
    const QString table = dir.filePath("t.db");
    ASSERT_EQ(run(createFrom(table, golden("zorb01"), "1")).status, 0);
    const QByteArray before = readFile(table);
    TableBatch append = appendFrom(table, golden("zorb01"), "1");
    BatchRun appended, created;
    {
        // The limit is the table's present size plus 100 bytes; both runs sit inside the block
        // that holds the limit object, and each is expected to hit it.
        const platform::testing::FileSizeLimit limit(before.size() + 100);
        appended = run(append);
        created = run(createFrom(dir.filePath("new.db"), golden("zorb03-current")));
    }
    EXPECT_EQ(appended.status, 1);
    EXPECT_EQ(appended.err,
              "Не удалось записать файл " + table + ": Файл превышает допустимый размер\n");
    // The stopped append leaves the table exactly as it was before.
    EXPECT_EQ(readFile(table), before);
    EXPECT_EQ(created.status, 1);
    EXPECT_EQ(created.err, "Не удалось записать файл " + dir.filePath("new.db") +
                               ": Файл превышает допустимый размер\n");
    // Listing hidden files too shows that neither run left a temporary or partial file next to
    // t.db.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"t.db"}));
}
