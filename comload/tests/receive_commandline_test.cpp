// The command line of the download: what starts headless, what is a usage fault, and how an
// image received without a window is decoded later.

#include "comload/core/imageorigin.h"
#include "comload/core/tablecommands.h"
#include "comload/forms/commandline.h"
#include "comload/session/tablebatch.h"
#include "platform/testing/programrun.h"
#include "platform/testing/readers.h"
#include "platform/testing/testsupport.h"
#include "tools/comsim/instrument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>
#include <memory>

// Each case is parsed on its own. The fields are compared only when the case expects no fault.
TEST(ReceiveCommandLine, FormsAndFaults) {
    struct Case {
        QStringList args;
        bool fault;
        bool headless;
        QString table, receiveTo, port;
    };
    // The port belongs only to --receive, in either order. A port alone, a table beside --receive,
    // a --receive with no file after it and any unknown option are faults. No arguments at all
    // parse to a windowed run with every field empty.
    const Case cases[] = {
        {{}, false, false, "", "", ""},
        {{"t.db"}, false, false, "t.db", "", ""},
        {{"--receive", "i.bin"}, false, true, "", "i.bin", ""},
        {{"--receive", "i.bin", "--port", "/dev/pts/3"}, false, true, "", "i.bin", "/dev/pts/3"},
        {{"--port", "/dev/ttyS0", "--receive", "i.bin"}, false, true, "", "i.bin", "/dev/ttyS0"},
        {{"--port", "/dev/ttyS0"}, true, false, "", "", ""},
        {{"t.db", "--receive", "i.bin"}, true, false, "", "", ""},
        {{"--receive"}, true, false, "", "", ""},
        {{"--unknown"}, true, false, "", "", ""},
        {{"-x"}, true, false, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const comload::CommandLine line = comload::ParseCommandLine(c.args);
        // A fault is told only by a non-empty error text, which is printed when the expectation
        // fails.
        EXPECT_EQ(!line.error.isEmpty(), c.fault) << line.error.toStdString();
        if (c.fault)
            continue;
        EXPECT_EQ(line.headless(), c.headless);
        EXPECT_EQ(line.table, c.table);
        EXPECT_EQ(line.receiveTo, c.receiveTo);
        EXPECT_EQ(line.port, c.port);
    }
    // Help and version are answered before anything starts, also beside other arguments.
    EXPECT_TRUE(comload::ParseCommandLine({"--help"}).help);
    // --version is still recognised after a table argument.
    EXPECT_TRUE(comload::ParseCommandLine({"t.db", "--version"}).version);
    // A --version line counts as answered, so it is handled before anything starts.
    EXPECT_TRUE(comload::ParseCommandLine({"--version"}).answered());
}

namespace {

using comload::ImageOrigin;

// COMLOAD_TEST_DATA is a string literal, so it joins the slash at compile time and the name is
// appended at run time.
QString dataFile(const char* name) {
    return QStringLiteral(COMLOAD_TEST_DATA "/") + name;
}

// The origin file a download of `bytes` from an instrument of `code` and `version` writes.
QByteArray originOf(const QByteArray& bytes, int code, const QString& versionNumber) {
    // The bytes go to the start of FlashImage, and ImageLength records their count narrowed to 16
    // bits.
    auto image = std::make_unique<comload::InstrumentImage>();
    std::copy(bytes.begin(), bytes.end(), image->FlashImage.begin());
    image->ImageLength = static_cast<std::uint16_t>(bytes.size());
    image->InstrumentType = static_cast<std::uint8_t>(code);
    image->VersionNumber = versionNumber;
    image->VersionText = "19.02.07";
    // The origin text names the image "image.bin" whatever path it is later written to.
    return comload::imageOriginText(*image, "image.bin");
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // ASSERT in a void helper returns only from the helper: the test goes on with the file
    // unwritten.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

struct BatchRun {
    // Stays -1 until RunTableBatch has returned.
    int status = -1;
    QString out, err;
};

BatchRun runBatch(const comload::TableBatch& batch) {
    BatchRun result;
    QTextStream out(&result.out), err(&result.err);
    result.status = comload::RunTableBatch(batch, {}, out, err);
    return result;
}

} // namespace

// The origin file beside an image is believed only when every field is there once, valid, and
// belongs to that very image.
TEST(ReceiveCommandLine, OriginFileIsUsedOnlyWhenEveryFieldIsRight) {
    const QByteArray image = platform::testing::readFile(dataFile("zorb02.bin"));
    // Type code 5 with version "031120" is the origin a ЗОРБЕЛ.02 download writes; it must read
    // back as Known with both values unchanged.
    const QByteArray right = originOf(image, 5, "031120");
    const auto bytes = comload::bytesOf(image);
    const ImageOrigin read = comload::parseImageOrigin(right, bytes);
    ASSERT_EQ(read.state, ImageOrigin::State::Known) << read.error.toStdString();
    EXPECT_EQ(read.instrumentType, 5);
    EXPECT_EQ(read.versionNumber, "031120");

    // The hash is the 64 characters after "image-sha256=", a prefix of 13 characters.
    const QByteArray hash = right.mid(right.indexOf("image-sha256=") + 13, 64);
    QByteArray otherHash = hash;
    // Only the first character changes, and always: 'a' becomes 'b' and anything else becomes 'a'.
    // The length stays 64, so the field is still well formed.
    otherHash[0] = otherHash[0] == 'a' ? 'b' : 'a';
    struct Case {
        const char* what;
        QByteArray text;
        const char* error;
    };
    // CRLF line ends and a UTF-8 byte order mark are accepted. Any fault of form, count or range
    // gives "он поврежден". A well-formed file whose length or hash disagrees with the image gives
    // "он записан для другого образа".
    const Case cases[] = {
        {"Windows line ends", QByteArray(right).replace("\n", "\r\n"), nullptr},
        {"a byte order mark", "\xEF\xBB\xBF" + right, nullptr},
        {"a field missing", QByteArray(right).replace("image-length=", "#"), "он поврежден"},
        {"a field twice", right + "instrument-type=5\n", "он поврежден"},
        {"an unknown field", right + "colour=red\n", "он поврежден"},
        {"a line without =", right + "junk\n", "он поврежден"},
        {"a generation code above 5",
         QByteArray(right).replace("instrument-type=5", "instrument-type=6"), "он поврежден"},
        {"a version of five digits",
         QByteArray(right).replace("software-version=031120", "software-version=31120"),
         "он поврежден"},
        {"a hash of another length", QByteArray(right).replace(hash, hash.left(63)),
         "он поврежден"},
        {"another image's length", QByteArray(right).replace("image-length=", "image-length=1"),
         "он записан для другого образа"},
        {"another image's hash", QByteArray(right).replace(hash, otherHash),
         "он записан для другого образа"},
        {"empty", QByteArray(), "он поврежден"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ImageOrigin origin = comload::parseImageOrigin(c.text, bytes);
        if (!c.error) {
            EXPECT_EQ(origin.state, ImageOrigin::State::Known) << origin.error.toStdString();
            continue;
        }
        EXPECT_EQ(origin.state, ImageOrigin::State::Unusable);
        // The error text is compared exactly, as UTF-8.
        EXPECT_EQ(origin.error, QString::fromUtf8(c.error));
    }
}

// A ЗОРБЕЛ.02 image received with --receive decodes with --create and --append without being told
// the generation: the origin file beside it tells it. Without that file the message says that the
// file does not tell the generation and which --generation reads it.
TEST(ReceiveCommandLine, AReceivedImageKnowsItsGeneration) {
    QTemporaryDir dir;
    comsim::InstrumentConfig config;
    // Digit 5 is the instrument that the origin header names ЗОРБЕЛ.02. Version {3, 11, 20} is
    // written as "031120" and shown as 20.11.03.
    config.generationDigit = '5';
    config.counts = {7, 0, 0};
    config.version = {3, 11, 20};
    comsim::InstrumentThread instrument(config);
    const QString image = dir.filePath("g2.bin");
    const auto comload = [](const QStringList& args) {
        return platform::testing::RunProgram(COMLOAD_EXECUTABLE, args);
    };
    // The window's port is the window's: a port given on the command line does not change it.
    const QString settings = dir.filePath("config/Velmar/ZORB.conf");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settings).path()));
    const QByteArray windowsPort = "[1.0]\nComPort=/dev/ttyS7\n";
    ASSERT_TRUE(platform::testing::writeFile(settings, windowsPort));
    // XDG_CONFIG_HOME points at the temporary folder, so the settings file written above is the
    // one the run can see.
    QProcessEnvironment environment = platform::testing::BatchEnvironment();
    environment.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    platform::testing::ProgramRun run = platform::testing::RunProgram(
        COMLOAD_EXECUTABLE, {"--receive", image, "--port", instrument.portPath()}, environment);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(platform::testing::readFile(image), instrument.image());
    // Comparing the settings file byte for byte shows that the --port value was not stored.
    EXPECT_EQ(platform::testing::readFile(settings), windowsPort);
    // The origin file is the image path with ".txt" appended.
    const QString origin = image + ".txt";
    EXPECT_TRUE(platform::testing::readFile(origin).startsWith(
        "# Образ памяти g2.bin принят с прибора ЗОРБЕЛ.02, версия ПО 20.11.03.\n"
        "instrument-type=5\nsoftware-version=031120\n"));

    const QString table = dir.filePath("t.db");
    // No --generation is given: the generation comes from the origin file alone.
    run = comload({"--create", table, "--image", image});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err, "");
    const std::vector<QStringList> rows = platform::testing::dbfRows(table);
    // One header row and the 7 basic records of counts {7, 0, 0}.
    ASSERT_EQ(rows.size(), 1u + 7u);
    const qsizetype type = rows[0].indexOf("TYPE");
    // Every row is typed 2, which is ЗОРБЕЛ.02 and not the type code 5 stored in the origin.
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].at(type), "2") << i;
    // Appending the same image again succeeds but adds no basic records.
    run = comload({table, "--append", "--image", image});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "Добавлено записей в базовый метод: 0\n");

    // The same image without its origin file.
    ASSERT_TRUE(QFile::remove(origin));
    run = comload({"--create", dir.filePath("none.db"), "--image", image});
    // Without the origin file and without --generation, the run fails. The message names the
    // missing origin path and the one generation that reads the image.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.toStdString(),
              ("По файлу " + image + " не узнать, с какого прибора принят образ: рядом нет файла " +
               origin +
               ", который пишет comload --receive. Как образ ЗОРБЕЛ.03 (прибор по умолчанию) он не "
               "читается. Укажите прибор параметром --generation (1, 2 или 3). Как образ ЗОРБЕЛ.02 "
               "он читается: --generation 2.\n")
                  .toStdString());
    // A failed create leaves no table behind.
    EXPECT_FALSE(QFile::exists(dir.filePath("none.db")));
}

// The options win over the origin file, and say so where they disagree; an origin file that does
// not belong to the image is refused unless the options name the generation.
TEST(ReceiveCommandLine, OptionsWinOverTheOriginFile) {
    QTemporaryDir dir;
    const QString image = dir.filePath("image.bin");
    const QByteArray g2 = platform::testing::readFile(dataFile("zorb02.bin"));
    const QByteArray g3 = platform::testing::readFile(dataFile("zorb03-current.bin"));
    struct Case {
        const char* what;
        QByteArray image;
        QByteArray origin; // none: no origin file
        QString generation, version;
        int status;
        QString err; // what stderr begins with
        int rowType; // TYPE of the rows made
    };
    // Every refusal message starts with the same origin and image paths.
    const QString originPath = image + ".txt";
    const QString unusable = "Файл " + originPath + " не подходит к образу " + image;
    // Options win: a given generation or version that differs from the origin only warns. A given
    // value that agrees says nothing. An origin written for another image, or a damaged one, stops
    // the run unless --generation is given. rowType is unchecked where the status is 1.
    const Case cases[] = {
        {"the origin's generation", g2, originOf(g2, 5, "031120"), "", "", 0, "", 2},
        {"the same generation given", g2, originOf(g2, 5, "031120"), "2", "", 0, "", 2},
        {"another generation given", g3, originOf(g3, 5, "031120"), "3", "", 0,
         "Внимание: по файлу " + originPath +
             " образ принят с прибора ЗОРБЕЛ.02, а задан --generation 3: образ читается как образ "
             "ЗОРБЕЛ.03.\n",
         3},
        {"another version given", g3, originOf(g3, 3, "070219"), "", "070219", 0, "", 3},
        {"a disagreeing version given", g3, originOf(g3, 3, "070219"), "", "061231", 0,
         "Внимание: по файлу " + originPath +
             " версия ПО прибора 070219, а задана --software-version 061231: образ читается по "
             "версии 061231.\n",
         3},
        {"the origin of another image", g2, originOf(g3, 3, "070219"), "", "", 1,
         unusable + ": он записан для другого образа. Укажите прибор параметром --generation (1, "
                    "2 или 3), для ЗОРБЕЛ.03 и --software-version.\n",
         0},
        {"the origin of another image, generation given", g2, originOf(g3, 3, "070219"), "2", "", 0,
         unusable + ": он записан для другого образа. Образ читается по заданным параметрам.\n", 2},
        {"a damaged origin", g2, "instrument-type=5\n", "", "", 1,
         unusable + ": он поврежден. Укажите прибор параметром --generation (1, 2 или 3), для "
                    "ЗОРБЕЛ.03 и --software-version.\n",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(image, c.image);
        // The origin of the previous case is removed first. An empty origin in a case therefore
        // means no file, not an empty one.
        QFile::remove(originPath);
        if (!c.origin.isEmpty())
            writeFile(originPath, c.origin);
        const QString table = dir.filePath("t.db");
        // The table is removed so that each create starts from nothing.
        QFile::remove(table);
        comload::TableBatch batch;
        batch.table = table;
        batch.create = true;
        batch.image = image;
        batch.generation = c.generation;
        batch.softwareVersion = c.version;
        // The batch runs in this process rather than through the executable, with stdout and
        // stderr captured as strings.
        const BatchRun result = runBatch(batch);
        EXPECT_EQ(result.status, c.status) << result.err.toStdString();
        EXPECT_EQ(result.err.toStdString(), c.err.toStdString());
        // A table exists exactly when the run succeeded.
        EXPECT_EQ(QFile::exists(table), c.status == 0);
        if (c.status != 0)
            continue;
        const std::vector<QStringList> rows = platform::testing::dbfRows(table);
        ASSERT_GT(rows.size(), 1u);
        // The first data row's TYPE column is looked up by the header's position of "TYPE".
        EXPECT_EQ(rows[1].at(rows[0].indexOf("TYPE")), QString::number(c.rowType));
    }
}
