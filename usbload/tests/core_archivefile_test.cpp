/*
 * Checks the archive file format and the commands built on it. archiveFile lays out a file as four
 * header bytes (major, minor 7, record count low byte first), seeded record bytes and a CRC from
 * withCrc, while downloadedArchive builds an archive in memory. The cases cover refused files,
 * which must leave the archive unchanged and be reported as a box naming the file and then the
 * status text; save-and-load round trips; samples with known fields; a write that fails under a
 * file-size limit; and when the commands run their dialogs.
 */
#include "platform/testing/programrun.h"
#include "usbload/core/archivecommands.h"
#include "usbload/core/archivefile.h"
#include "usbload/core/codetables.h"
#include "usbload/link/crc.h"
#include "usbload/tests/testdata.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <vector>

using namespace usbload;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Records what the main window would have been told, in order.
class RecordingReporter final : public ArchiveReporter {
public:
    // Each event is prefixed with its channel, so one list checks both what was said and in which
    // order.
    QStringList events;
    void showMessage(const QString& text) override { events << QStringLiteral("box: ") + text; }
    void setStatus(const QString& text) override { events << QStringLiteral("status: ") + text; }
    void fillTable() override { events << QStringLiteral("fill"); }
};

Bytes withCrc(Bytes body) {
    // Appends the CRC over body, started from kCrcStart, low byte first: withCrc({0x01}) gives a
    // three-byte file.
    const std::uint16_t crc = CrcBlock(kCrcStart, body);
    body.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    body.push_back(static_cast<std::uint8_t>(crc >> 8));
    return body;
}

// Header and `count` records of `recordSize` bytes filled from `seed`, with its CRC.
Bytes archiveFile(std::uint8_t major, std::uint16_t count, std::size_t recordSize,
                  std::uint8_t seed = 1) {
    Bytes body{major, 7, static_cast<std::uint8_t>(count & 0xFF),
               static_cast<std::uint8_t>(count >> 8)};
    // Byte i is seed + 31·i + i/251, cut to eight bits: with seed 1 the first bytes are 1, 32, 63.
    for (std::size_t i = 0; i < count * recordSize; ++i)
        body.push_back(static_cast<std::uint8_t>(seed + i * 31 + i / 251));
    return withCrc(body);
}

// A downloaded archive of `count` records whose bytes differ from record to record.
Archive downloadedArchive(std::uint8_t major, std::uint16_t count) {
    Archive archive;
    archive.ProtocolMajor = major;
    archive.ProtocolMinor = 9;
    archive.RecordCount = count;
    archive.ArchiveDownloaded = true;
    // Dereferenced without a check; only majors 1 and 2 are passed here.
    const std::size_t size = *RecordSize(major);
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t b = 0; b < size; ++b)
            archive.Records[i][b] = static_cast<std::uint8_t>(i * 13 + b * 7 + i / 200);
    return archive;
}

Bytes readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return Bytes(bytes.begin(), bytes.end());
}

void writeFile(const QString& path, const Bytes& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

class CoreArchiveFile : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir_.filePath(name); }

    // Removed with everything in it when the fixture is destroyed, so each test starts in an empty
    // directory.
    QTemporaryDir dir_;
    RecordingReporter reporter_;
};

} // namespace

TEST_F(CoreArchiveFile, RefusedFilesAreReportedAndLeaveTheArchiveAsItWas) {
    const QString crc = QStringLiteral("Ошибка файла CRC");
    const QString stage0 = QStringLiteral("Ошибка размера файла стадия 0");
    const QString stage1 = QStringLiteral("Ошибка размера файла стадия 1");
    const QString tooMany = QStringLiteral("Слишком много записей");
    // Files that are no archive at all are told so, by their size or header, whatever their CRC.
    const QString empty = QStringLiteral("Файл пуст");
    const QString notArchive = QStringLiteral("Файл не является архивом ЗОРБЕЛ.04");

    Bytes swapped = archiveFile(2, 1, kRecordSizeV2);
    // The CRC is stored low byte first, so swapping its two bytes keeps the length valid and
    // breaks only the CRC.
    std::swap(swapped[swapped.size() - 1], swapped[swapped.size() - 2]);
    Bytes padded = archiveFile(1, 1, kRecordSizeV1);
    // Drops the CRC, puts one zero byte in its place and takes a new CRC: a consistent file one
    // byte longer than one major-1 record needs.
    padded.resize(padded.size() - 2);
    padded.push_back(0);
    padded = withCrc(padded);
    Bytes damagedShort = withCrc({0x01});
    // A bit of the body is flipped after its CRC was taken: three bytes with a wrong CRC.
    damagedShort[0] ^= 0x01;
    // Longer than any archive.
    const Bytes longValid = archiveFile(2, 1100, kRecordSizeV2);
    Bytes longDamaged = longValid;
    // Offset 30000 lies inside the records, so this file fails its CRC as well as its length.
    longDamaged[30000] ^= 0x40;
    Bytes longCount5 = longValid;
    // Count set to 5 and the CRC recomputed, so header and CRC agree while the length still far
    // exceeds five records.
    longCount5[2] = 5;
    longCount5[3] = 0;
    longCount5.resize(longCount5.size() - 2);
    longCount5 = withCrc(longCount5);

    Bytes damagedRecord = archiveFile(1, 2, kRecordSizeV1);
    // Offset 10 lies past the four header bytes, in the records: the length still fits the count
    // and only the CRC differs.
    damagedRecord[10] ^= 0x01;
    Bytes truncated = archiveFile(2, 3, kRecordSizeV2);
    // Removing 20 bytes takes off the two CRC bytes and 18 bytes of records.
    truncated.resize(truncated.size() - 20);
    Bytes textFile(200, 'a');

    struct Case {
        const char* name;
        Bytes file;
        QString text; // status panel 0; empty: refused silently
    };
    // In these expectations, a valid CRC over fewer bytes than a header gives stage 0; a length
    // other than the count's records plus six gives stage 1; majors 3 and 0 are refused silently;
    // and the counts 1000 and 65535 give too many records unless the file is longer than any
    // archive. For example, archiveFile(2, 1000, 0) is six bytes, so it is too many, not too long.
    const Case cases[] = {
        {"swapped CRC bytes", swapped, crc},
        {"a damaged record", damagedRecord, crc},
        {"empty", {}, empty},
        {"one byte", {0x01}, notArchive},
        {"short with a damaged CRC", damagedShort, notArchive},
        {"cut short", truncated, notArchive},
        {"a text", textFile, notArchive},
        {"FF FF: the CRC of no bytes", {0xFF, 0xFF}, stage0},
        {"three bytes with their CRC", withCrc({0x01}), stage0},
        {"major 1 padded by a byte", padded, stage1},
        {"major 2 one byte short", withCrc({2, 0, 1, 0, 0}), stage1},
        {"major 3", archiveFile(3, 1, kRecordSizeV2), {}},
        {"major 0", archiveFile(0, 0, 0), {}},
        {"count 1000, header only", archiveFile(2, 1000, 0), tooMany},
        {"count 1000 of major 1", archiveFile(1, 1000, kRecordSizeV1), tooMany},
        {"count 1000 of major 2: longer than any archive", archiveFile(2, 1000, kRecordSizeV2),
         notArchive},
        {"count 65535", archiveFile(1, 0xFFFF, 0), tooMany},
        // Longer than any archive: no archive, whatever its header and CRC.
        {"long with a damaged CRC", longDamaged, notArchive},
        {"long with count 1100", longValid, notArchive},
        {"long with count 5", longCount5, notArchive},
    };
    // One file name for every case; each case overwrites it.
    const QString file = path("refused.db");
    // The box names the file.
    const auto box = [&file](const QString& status) {
        if (status == QStringLiteral("Файл пуст"))
            return "Файл " + file + " пуст: это не архив ЗОРБЕЛ.04.";
        if (status == QStringLiteral("Файл не является архивом ЗОРБЕЛ.04"))
            return "Файл " + file +
                   " не является архивом ЗОРБЕЛ.04: его размер и заголовок не те, что у архива.";
        return status + ": " + file;
    };
    // A three-record major-1 archive marked downloaded; every refused load must leave an equal
    // copy.
    const Archive before = downloadedArchive(1, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(file, c.file);
        Archive archive = before;
        reporter_.events.clear();
        EXPECT_FALSE(LoadArchiveFile(archive, file, reporter_));
        EXPECT_TRUE(archive == before);
        // An empty expected text means no event at all, not even a status.
        const QStringList expected = c.text.isEmpty()
                                         ? QStringList{}
                                         : QStringList{QStringLiteral("box: ") + box(c.text),
                                                       QStringLiteral("status: ") + c.text};
        EXPECT_EQ(reporter_.events.join('\n').toStdString(), expected.join('\n').toStdString());
    }
}

TEST_F(CoreArchiveFile, EmptyMajor2FileOpensAnEmptyTable) {
    const Bytes file = archiveFile(2, 0, kRecordSizeV2);
    // Six bytes: the four header bytes and the CRC, no records.
    ASSERT_EQ(file.size(), 6u);
    writeFile(path("empty.db"), file);
    // Loading over a four-record archive shows that the old records are cleared, not kept.
    Archive archive = downloadedArchive(1, 4);
    ASSERT_TRUE(LoadArchiveFile(archive, path("empty.db"), reporter_));
    EXPECT_EQ(reporter_.events, (QStringList{"fill", "status: Готово"}));
    EXPECT_EQ(archive.ProtocolMajor, 2);
    EXPECT_EQ(archive.ProtocolMinor, 7);
    EXPECT_EQ(archive.RecordCount, 0);
    EXPECT_TRUE(archive.Records[0] == Archive::Slot{}) << "no record of the old archive stays";
}

TEST_F(CoreArchiveFile, SaveThenLoadGivesTheSameBytesAndArchive) {
    for (std::uint8_t major : {1, 2}) {
        // 999 is the most records an archive holds; 1000 is refused above.
        for (std::uint16_t count : {0, 1, 999}) {
            SCOPED_TRACE(testing::Message() << "major " << int(major) << " count " << count);
            const Archive saved = downloadedArchive(major, count);
            ASSERT_TRUE(SaveArchiveFile(saved, path("round.db"), reporter_));
            const Bytes file = readFile(path("round.db"));
            // Six bytes besides the records: for major 1 with one record the file is
            // *RecordSize(1) + 6 bytes.
            EXPECT_EQ(file.size(), count * *RecordSize(major) + 6);

            Archive opened; // a program that has not downloaded in this run
            ASSERT_TRUE(LoadArchiveFile(opened, path("round.db"), reporter_));
            EXPECT_FALSE(opened.ArchiveDownloaded) << "opening a file is not a download";
            // Set so that == compares the rest of the archive, which must equal what was saved.
            opened.ArchiveDownloaded = true;
            EXPECT_TRUE(opened == saved);
            EXPECT_EQ(ArchiveFileBytes(opened), file);
        }
    }
}

// The samples were written by tools/usbarchive/write_samples.py, which computes the CRC on its
// own; rerun it to regenerate them, and keep the expectations below in step with it.
TEST_F(CoreArchiveFile, SamplesDecodeToTheirRecords) {
    // Loads a sample, which must write back to its own bytes.
    const auto loadSample = [](const char* name) {
        const Bytes file = readFile(dataFile(QString::fromUtf8(name)));
        Archive archive;
        EXPECT_EQ(LoadArchiveBytes(file, archive), ArchiveFileStatus::Loaded) << name;
        EXPECT_EQ(ArchiveFileBytes(archive), file) << name;
        return archive;
    };
    const Archive v2 = loadSample("sample-v2.db");
    EXPECT_EQ(v2.ProtocolMinor, 5);
    ASSERT_EQ(v2.RecordCount, 3);

    const MeasurementRecord first = *v2.record(0);
    // The first record holds a marked impact, unmarked ones and, at index 5, an absent one.
    const auto impacts = first.Impacts();
    EXPECT_DOUBLE_EQ(impacts[0].value(), 35.2);
    EXPECT_TRUE(impacts[3].marked());
    EXPECT_DOUBLE_EQ(impacts[3].value(), 10.0);
    EXPECT_FALSE(impacts[4].marked());
    EXPECT_DOUBLE_EQ(impacts[4].value(), 3276.8);
    EXPECT_FALSE(impacts[5].present());
    EXPECT_EQ(first.Strength(), 352);
    EXPECT_EQ(first.Kc(), 87);
    EXPECT_EQ((std::array{first.Day(), first.Month(), first.Year(), first.Hour(), first.Minute(),
                          first.Second()}),
              (std::array<std::uint8_t, 6>{5, 3, 24, 9, 7, 2}));
    EXPECT_EQ(first.MeanP(), 35215u);
    EXPECT_EQ(first.MeanA(), 1234u);

    // The second of the three records holds all-ones strength and mean P next to a mean A with
    // distinct bytes.
    const MeasurementRecord last = *v2.record(1);
    EXPECT_EQ(last.Strength(), 0xFFFF);
    EXPECT_EQ(last.MeanP(), 0xFFFFFFFFu);
    EXPECT_EQ(last.MeanA(), 0x01020304u);

    // Direction, product, dependency; for major 2 also hardening, its time, class and material.
    const auto textsOf = [](const MeasurementRecord& r, std::uint8_t major) {
        // major is passed only to DirectionText; the four extra texts depend on hasMajor2Fields,
        // so a major-1 record gives three texts.
        QStringList texts{DirectionText(major, r.Direction()), ProductText(r.Product()),
                          DependencyText(r.Dependency())};
        if (r.hasMajor2Fields())
            texts << HardeningText(*r.Hardening()) << HardeningTimeText(*r.Hardening())
                  << ClassText(*r.ConcreteClass()) << MaterialText(*r.Material());
        return texts;
    };
    EXPECT_EQ(textsOf(*v2.record(0), 2),
              (QStringList{"↓", "изделие", "БАЗОВАЯ", "ТВО", "7 сут.", " - ", " Материал "}));
    EXPECT_EQ(textsOf(*v2.record(1), 2), (QStringList{"↑", "полы", "ИНДИВИД.<9>", "НОРМ", "1 сут.",
                                                      "B90,0", "Кирпич керамический"}));
    // The third record of each sample gives an empty direction and " - " for every other field.
    EXPECT_EQ(textsOf(*v2.record(2), 2),
              (QStringList{"", " - ", " - ", " - ", " - ", " - ", " - "}));

    const Archive v1 = loadSample("sample-v1.db");
    EXPECT_EQ(v1.ProtocolMinor, 3);
    ASSERT_EQ(v1.RecordCount, 3);
    EXPECT_EQ(v1.record(0)->Impacts()[1].value(), 0.1);
    EXPECT_TRUE(v1.record(0)->Impacts()[1].marked());
    EXPECT_EQ(v1.record(0)->Strength(), 176);
    EXPECT_EQ(textsOf(*v1.record(0), 1), (QStringList{"↑", "изделие", "БАЗОВАЯ"}));
    EXPECT_EQ(textsOf(*v1.record(1), 1), (QStringList{"↓", "полы", "ИНДИВИД.<9>"}));
    EXPECT_EQ(textsOf(*v1.record(2), 1), (QStringList{"", " - ", " - "}));
}

TEST_F(CoreArchiveFile, SavingReplacesAnExistingFileCompletely) {
    // Any of these 0x55 bytes left past the new archive's end would show in the comparison below.
    writeFile(path("old.db"), Bytes(5000, 0x55));
    const Archive archive = downloadedArchive(2, 2);
    ASSERT_TRUE(SaveArchiveFile(archive, path("old.db"), reporter_));
    EXPECT_EQ(readFile(path("old.db")), *ArchiveFileBytes(archive));
    EXPECT_TRUE(reporter_.events.isEmpty()) << "saving says nothing on success";
}

TEST_F(CoreArchiveFile, FailedSaveKeepsTheOldFile) {
    // A file-size limit below the new archive's size fails the write, as a full disk would.
    const QString name = path(QStringLiteral("archive.db"));
    const Bytes old = archiveFile(1, 2, kRecordSizeV1);
    writeFile(name, old);
    ASSERT_EQ(readFile(name), old);

    const platform::testing::ProgramRun run = platform::testing::RunInChild(
        [&] { return platform::testing::LimitFileSize(static_cast<long>(old.size()) + 10); },
        [&] {
            const bool saved = SaveArchiveFile(downloadedArchive(2, 5), name, reporter_);
            // Events go to stderr so the checks below can read them from run.err; exit code 1
            // means the save returned false.
            for (const QString& event : reporter_.events)
                std::fprintf(stderr, "%s\n", event.toUtf8().constData());
            return saved ? 0 : 1;
        });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(readFile(name), old);
    // A single newline means exactly one event: the box, with no status after it.
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("box: Не удалось записать файл")) &&
                run.err.count(QLatin1Char('\n')) == 1)
        << run.err.toStdString();
    // Hidden files are listed too, so a temporary file left behind by the save would show.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(name).fileName()})
        << "nothing is left behind";
}

TEST_F(CoreArchiveFile, CommandsFollowTheirDialogs) {
    // Counts dialog runs across the whole test: 1 after the changed save, 2 after the cancelled
    // one, 3 after the refused major 3, 4 after the last save.
    int dialogsRun = 0;
    const auto cancelled = [&]() -> std::optional<QString> {
        ++dialogsRun;
        return std::nullopt;
    };
    const auto chosen = [&]() -> std::optional<QString> {
        ++dialogsRun;
        return path("chosen.db");
    };

    // An archive only opened from a file, unchanged, holds nothing of this run to keep: the
    // dialog is not even shown.
    Archive opened = downloadedArchive(2, 3);
    opened.ArchiveDownloaded = false;
    // Unchanged (second argument false) and not downloaded: refused before any dialog.
    EXPECT_FALSE(SaveArchiveExecute(opened, false, chosen, reporter_));
    EXPECT_EQ(dialogsRun, 0);
    EXPECT_EQ(reporter_.events, QStringList{"status: Сначала считайте архив!"});
    EXPECT_FALSE(QFileInfo::exists(path("chosen.db")));
    // Changed since it was opened (rows deleted), it is saved.
    reporter_.events.clear();
    EXPECT_TRUE(SaveArchiveExecute(opened, true, chosen, reporter_));
    EXPECT_EQ(dialogsRun, 1);
    EXPECT_TRUE(reporter_.events.isEmpty());
    ASSERT_TRUE(QFile::remove(path("chosen.db")));

    reporter_.events.clear();
    const Archive downloaded = downloadedArchive(2, 3);
    // A cancelled dialog saves nothing and reports nothing.
    EXPECT_FALSE(SaveArchiveExecute(downloaded, false, cancelled, reporter_));
    Archive unknownMajor = downloaded;
    unknownMajor.ProtocolMajor = 3;
    EXPECT_FALSE(SaveArchiveExecute(unknownMajor, false, chosen, reporter_));
    EXPECT_FALSE(QFileInfo::exists(path("chosen.db")))
        << "a major other than 1 and 2 writes nothing, and says so";
    // 3.9 is the changed major with the minor 9 set by downloadedArchive.
    const QString unreadable = QStringLiteral("Записи версии протокола 3.9 прочитать нельзя");
    EXPECT_EQ(reporter_.events, QStringList({"box: " + unreadable, "status: " + unreadable}));
    reporter_.events.clear();
    EXPECT_TRUE(SaveArchiveExecute(downloaded, false, chosen, reporter_));
    EXPECT_EQ(dialogsRun, 4);
    EXPECT_TRUE(reporter_.events.isEmpty());

    Archive archive;
    EXPECT_FALSE(LoadArchiveExecute(archive, cancelled, reporter_));
    EXPECT_TRUE(archive == Archive{});
    // Opens the file written by the last save above, with its three records.
    EXPECT_TRUE(LoadArchiveExecute(archive, chosen, reporter_));
    EXPECT_EQ(archive.RecordCount, 3);
    EXPECT_EQ(reporter_.events, (QStringList{"fill", "status: Готово"}));
}

TEST_F(CoreArchiveFile, FileThatCannotBeOpenedIsReportedInABox) {
    Archive archive = downloadedArchive(1, 1);
    const Archive before = archive;
    // A file that cannot be opened gives a box only, without a status text, and changes nothing.
    EXPECT_FALSE(LoadArchiveFile(archive, path("missing.db"), reporter_));
    EXPECT_TRUE(archive == before);
    ASSERT_EQ(reporter_.events.size(), 1);
    EXPECT_TRUE(reporter_.events[0].startsWith(QStringLiteral("box: Не удалось открыть файл")));
    EXPECT_TRUE(reporter_.events[0].contains(QStringLiteral("missing.db")));
}
