// "usbload --download OUT.db" against the simulated instrument: the file is written only after a
// completed download, and what the dialog would have shown goes to stderr. The written file is
// checked byte by byte against the instrument's records, with the simulator's own CRC.

#include "usbload/session/headlessdownload.h"
#include "usbload/tests/simulatedinstrument.h"

#include "platform/testing/programrun.h"
#include "platform/testing/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

using platform::testing::readFile;

namespace {

// Collects what is written to stderr (file descriptor 2) during its lifetime.
class StderrCapture {
public:
    StderrCapture() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        file_ = std::tmpfile();
        dup2(fileno(file_), STDERR_FILENO);
    }
    ~StderrCapture() {
        restore();
        std::fclose(file_);
    }
    QStringList lines() {
        restore();
        std::rewind(file_);
        QByteArray text;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;)
            text.append(buffer, static_cast<qsizetype>(n));
        return QString::fromUtf8(text).split('\n', Qt::SkipEmptyParts);
    }

private:
    void restore() {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }
    int saved_ = -1;
    std::FILE* file_ = nullptr;
};

class HeadlessDownload : public SimulatedInstrumentTest {
protected:
    QTemporaryDir dir;
    const QString out = dir.filePath("archive.db");
};

} // namespace

TEST_F(HeadlessDownload, WritesTheCompletedDownload) {
    const hidsim::Instrument& instrument = setUpInstrument(1, 4, 12);
    StderrCapture captured;
    EXPECT_EQ(usbload::RunDownload(out), 0);
    EXPECT_EQ(captured.lines(),
              QStringList({"Устройство ЗОРБЕЛ.04 успешно подключено", "Читаю версию протокола",
                           "Версия протокола:1.4", "Считано успешно", "Читаю размер архива",
                           "Размер архива: 12", "Считано успешно", "ЗОРБЕЛ.04", "Прибор подключен",
                           "Прием данных! Подождите!!!", "Читаю размер архива", "Размер архива: 12",
                           "Читаю архив:", "Готово", "Архив успешно принят"}));

    const QByteArray file = readFile(out);
    std::vector<std::uint8_t> expected = {1, 4, 12, 0};
    for (const hidsim::SimRecord& record : instrument.records()) {
        const std::vector<std::uint8_t> bytes = hidsim::recordBytes(record, 1);
        expected.insert(expected.end(), bytes.begin(), bytes.end());
    }
    const std::uint16_t crc = hidsim::frameCrc(expected);
    expected.push_back(static_cast<std::uint8_t>(crc & 0xFF)); // low byte first in files
    expected.push_back(static_cast<std::uint8_t>(crc >> 8));
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.end()), expected);
}

// A damaged cell is left out, and records beyond the 999 an archive holds stay on the instrument:
// the rest is written, stderr names what is missing, and the exit status tells a script that the
// file is not the whole archive.
TEST_F(HeadlessDownload, IncompleteDownloadIsWrittenNamedAndExitsWithItsOwnStatus) {
    struct Case {
        const char* name;
        std::function<void()> plug;
        QStringList lastLines;
        qint64 fileSize;
    };
    const Case cases[] = {
        {"damaged second cell",
         [this] { setUpInstrument(2, 0, 4).damageCell(1); },
         {"Архив принят не полностью", "Архив принят не полностью: принято измерений 3 из 4.",
          "Пропущены ячейки с ошибкой целостности: 2."},
         4 + 3 * 54 + 2},
        {"1000 records",
         [this] { setUpInstrument(1, 0, 0).setReportedCount(1000); },
         {"Архив принят не полностью: принято измерений 999 из 1000.",
          "Считаны измерения 1–999; измерения 1000 остались в приборе: архив вмещает не более "
          "999."},
         4 + 999 * 42 + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bus.reset();
        QFile::remove(out);
        c.plug();
        StderrCapture captured;
        EXPECT_EQ(usbload::RunDownload(out), usbload::kDownloadIncomplete);
        EXPECT_EQ(usbload::kDownloadIncomplete, 3); // documented in --help and the README
        const QStringList lines = captured.lines();
        EXPECT_EQ(lines.mid(lines.size() - c.lastLines.size()), c.lastLines);
        EXPECT_FALSE(lines.contains("Готово"));
        EXPECT_EQ(readFile(out).size(), c.fileSize);
    }
}

TEST_F(HeadlessDownload, FailuresWriteNoFile) {
    struct Case {
        const char* name;
        std::function<void()> plug;
        QString lastLine; // what stderr ends with
    };
    const Case cases[] = {
        {"no instrument", [] {}, "Устройство не обнаружено"},
        {"version rejected", [this] { setUpInstrument(2, 1, 3); },
         "Ошибка чтения версии протокола"},
        {"third cell not answered",
         [this] {
             setUpInstrument(2, 0, 5).addFault(
                 {.fault = hidsim::Fault::NoAnswer, .command = 0x31, .skip = 2, .count = 1});
         },
         "Ошибка чтения ячейки3"},
        {"records of major 3 cannot be read", [this] { setUpInstrument(3, 0, 2); },
         "Записи версии протокола 3.0 прочитать нельзя"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bus.reset();
        c.plug();
        StderrCapture captured;
        EXPECT_NE(usbload::RunDownload(out), 0);
        const QStringList lines = captured.lines();
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.back(), c.lastLine);
        EXPECT_EQ(lines.count(c.lastLine), 1); // a box and a status of the same text: one line
        EXPECT_FALSE(QFile::exists(out));
    }
}

// An output that cannot be written, or that is there already, is found out before the instrument
// is asked for anything, and the check leaves no file behind and every file as it was.
TEST_F(HeadlessDownload, OutputThatCannotBeWrittenOrExistsFailsBeforeTheDownload) {
    const hidsim::Instrument& instrument = setUpInstrument(2, 0, 20);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    {
        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("earlier archive");
    }
    const QString dangling = dir.filePath("link.db");
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere.db"), dangling));
    const auto exists = [](const QString& path) {
        return "Файл " + path + " уже существует: архив не записан поверх него.";
    };
    const std::pair<QString, QString> cases[] = {
        {dir.filePath("missing/archive.db"), "Не удалось записать файл"},
        {dir.filePath("folder"), exists(dir.filePath("folder"))},
        {out, exists(out)},
        {dangling, exists(dangling)},
    };
    for (const auto& [target, message] : cases) {
        SCOPED_TRACE(target.toStdString());
        StderrCapture captured;
        EXPECT_EQ(usbload::RunDownload(target), usbload::kDownloadFailed);
        const QStringList lines = captured.lines();
        ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines.front().startsWith(message)) << lines.front().toStdString();
        EXPECT_EQ(bus.calls.enumerations, 0);
        EXPECT_TRUE(instrument.requests.empty());
    }
    EXPECT_EQ(QDir(dir.path())
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              (QStringList{"archive.db", "folder", "link.db"}));
    EXPECT_TRUE(QDir(dir.filePath("folder")).isEmpty());
    EXPECT_EQ(readFile(out), "earlier archive");
    EXPECT_FALSE(QFileInfo::exists(dangling));

    // A new writable output: checked, downloaded, written.
    const QString fresh = dir.filePath("new.db");
    StderrCapture captured;
    EXPECT_EQ(usbload::RunDownload(fresh), usbload::kDownloadWritten);
    EXPECT_EQ(instrument.cellsAnswered, 20);
    EXPECT_TRUE(QFile::exists(fresh));
}

// A file that takes the output's name while the archive is read stays as it is: the archive is
// kept beside it, under a name the message gives.
TEST_F(HeadlessDownload, AFileMadeDuringTheDownloadStaysAndTheArchiveIsKeptBeside) {
    hidsim::Instrument& instrument = setUpInstrument(2, 0, 20);
    instrument.whileReading = [this] {
        if (QFile file(out); !file.exists() && file.open(QIODevice::WriteOnly))
            file.write("a colleague's archive");
    };
    StderrCapture captured;
    EXPECT_EQ(usbload::RunDownload(out), usbload::kDownloadFailed);
    instrument.whileReading = nullptr;
    EXPECT_EQ(readFile(out), "a colleague's archive");
    const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(files.size(), 2) << files.join(' ').toStdString();
    const QString kept = dir.filePath(files.front() == "archive.db" ? files.back() : files.front());
    EXPECT_EQ(readFile(kept).size(), 4 + 20 * 54 + 2);
    const QString said = captured.lines().join('\n');
    EXPECT_TRUE(said.contains(out) && said.contains(kept)) << said.toStdString();
}

// The hidsim program runs the real usbload against the simulated instrument it describes: the
// download of a cell that stays damaged is written without it and ends with status 3; a fault of
// the link stops it with the link's message; a wrong option is refused before anything runs.
TEST(HidsimProgram, RunsUsbloadAgainstTheInstrumentItsOptionsDescribe) {
    const QString hidsim = QStringLiteral(HIDSIM_EXECUTABLE);
    const QString usbload = QStringLiteral(USBLOAD_EXECUTABLE);
    QTemporaryDir dir;
    const QString partial = dir.filePath("partial.db");
    platform::testing::ProgramRun run = platform::testing::RunProgram(
        hidsim, {"--records", "7", "--damaged", "3", "--", usbload, "--download", partial});
    EXPECT_EQ(run.exitCode, usbload::kDownloadIncomplete) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("Пропущены ячейки с ошибкой целостности: 3."))
        << run.err.toStdString();
    EXPECT_EQ(readFile(partial).size(), 4 + 6 * 54 + 2);

    const QString v1 = dir.filePath("v1.db");
    run = platform::testing::RunProgram(hidsim, {"--protocol", "1.3", "--records", "4",
                                                 "--damaged-once", "2", usbload, "--download", v1});
    EXPECT_EQ(run.exitCode, usbload::kDownloadWritten) << run.err.toStdString();
    EXPECT_EQ(readFile(v1).size(), 4 + 4 * 42 + 2);

    run = platform::testing::RunProgram(
        hidsim, {"--fault", "swappedcrc@2", usbload, "--download", dir.filePath("crc.db")});
    EXPECT_EQ(run.exitCode, usbload::kDownloadFailed);
    EXPECT_TRUE(run.err.endsWith("Ошибка CRC\nОшибка чтения ячейки2\n")) << run.err.toStdString();
    run = platform::testing::RunProgram(
        hidsim, {"--instruments", "0", usbload, "--download", dir.filePath("none.db")});
    EXPECT_TRUE(run.err.contains("Устройство не обнаружено")) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("crc.db")) || QFile::exists(dir.filePath("none.db")));

    run = platform::testing::RunProgram(hidsim, {"--fault", "lightning@2", usbload});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "hidsim: cannot use \"fault=lightning@2\"\n");
    run = platform::testing::RunProgram(hidsim, {"--help"});
    EXPECT_EQ(run.exitCode, 0);
    for (const char* option : {"--records", "--protocol", "--damaged", "--fault", "--unplug-after",
                               "--reported", "--instruments", "--delay"})
        EXPECT_TRUE(run.out.contains(QString::fromLatin1(option))) << option;
}
