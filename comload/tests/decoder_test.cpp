// The flash-image decoders: golden images of each generation decoded into a table that
// python3-dbfread reads back, appending, and images whose counts do not fit.

#include "comload/core/flashdecoders.h"
#include "comload/core/tablecommands.h"
#include "platform/testing/readers.h"
#include "platform/testing/testsupport.h"
#include "tools/comsim/image.h"
#include "tools/flashimage/flashimagebuilder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::testing::readFile;

using namespace comload;
using platform::testing::dbfRows;

namespace {

// COMLOAD_TEST_DATA is supplied by the build as the folder of the golden files.
QString dataPath(const QString& name) {
    return QStringLiteral(COMLOAD_TEST_DATA "/") + name;
}

// If the description does not parse, the test fails with the parser's error and an empty array
// comes back. A comparison against it then fails instead of crashing.
QByteArray imageFrom(const QString& description) {
    QString error;
    const auto parsed = flashimage::Parse(description, &error);
    EXPECT_TRUE(parsed) << error.toStdString();
    return parsed ? flashimage::Build(*parsed) : QByteArray();
}

struct Golden {
    const char* name;
    int instrumentType;
    Zorb03Layout layout;
};
// The instrument type codes are 3 for ЗОРБЕЛ.03, 1 for ЗОРБЕЛ.01 and 5 for ЗОРБЕЛ.02. The layout
// matters only to the two ЗОРБЕЛ.03 images. Indexes 0 to 3 here are the `golden` numbers used by
// the edge-value cases.
const Golden kGolden[] = {
    {"zorb03-current", 3, Zorb03Layout::Current},
    {"zorb03-earlier", 3, Zorb03Layout::Earlier},
    {"zorb01", 1, Zorb03Layout::Current},
    {"zorb02", 5, Zorb03Layout::Current},
};

// The rows python3-dbfread reads from a table made of a golden image; the first row names the
// fields.
std::vector<QStringList> decodedRows(const QTemporaryDir& dir, const Golden& golden) {
    // Each table is named after its golden image, so all four can share one temporary folder.
    const QByteArray image = readFile(dataPath(QString(golden.name) + ".bin"));
    const QString table = dir.filePath(QString(golden.name) + ".db");
    const TableOutcome made =
        createTableFromImage(table, bytesOf(image), golden.instrumentType, golden.layout);
    EXPECT_TRUE(made.ok()) << made.error.toStdString();
    return dbfRows(table);
}

// A field of row `row` (counted from 0) by its name.
QString cell(const std::vector<QStringList>& rows, int row, const char* field) {
    // A missing field gives a marker text instead of an index error, so a wrong name shows up as a
    // plain mismatch.
    const qsizetype column = rows.at(0).indexOf(QString::fromLatin1(field));
    return column < 0 ? QStringLiteral("<no field>")
                      : rows.at(static_cast<std::size_t>(row) + 1).at(column);
}

} // namespace

// Each .bin must equal what its .txt description builds today. The failure message names the
// script that regenerates the images.
TEST(DecoderGolden, ImagesAreRebuiltFromTheirDescriptions) {
    for (const Golden& golden : kGolden) {
        const QByteArray description = readFile(dataPath(QString(golden.name) + ".txt"));
        EXPECT_EQ(imageFrom(QString::fromUtf8(description)),
                  readFile(dataPath(QString(golden.name) + ".bin")))
            << golden.name << ": run comload/tests/data/make-images.sh";
    }
}

// A .rows file holds one row per line, with fields separated by ';'. Its first line holds the
// field names, matching what dbfRows gives; blank lines are skipped. On a mismatch, the whole
// decoded table is printed.
TEST(DecoderGolden, EachGenerationGivesTheExpectedTable) {
    QTemporaryDir dir;
    for (const Golden& golden : kGolden) {
        const std::vector<QStringList> rows = decodedRows(dir, golden);
        std::vector<QStringList> expected;
        for (const QString& line :
             QString::fromUtf8(readFile(dataPath(QString(golden.name) + ".rows"))).split('\n')) {
            if (!line.isEmpty())
                expected.push_back(line.split(';'));
        }
        if (rows != expected) {
            QString got;
            for (const QStringList& row : rows)
                got += row.join(';') + '\n';
            ADD_FAILURE() << golden.name << " decoded to:\n" << got.toStdString();
        }
    }
}

TEST(DecoderGolden, EdgeValuesOfEachGeneration) {
    struct Case {
        int golden;
        int row;
        const char* field;
        const char* value;
    };
    // Each case gives a golden index, a data row counted from 0, a field name and the expected
    // text. An empty text means the field was left blank.
    const Case cases[] = {
        // ЗОРБЕЛ.03, current layout.
        {0, 0, "B_135", "-"},
        {0, 1, "B_135", "B3.5"},
        {0, 2, "B_135", "B3.5"},
        {0, 3, "B_135", "B90"},
        {0, 4, "B_135", ""}, // class codes 0, 1, 2, 23, 24
        {0, 0, "M1", "25.0"},
        {0, 0, "M2", ""},
        {0, 0, "M3", "26.2"},
        {0, 0, "M15", "24.7"},
        {0, 0, "COUNT", "5"}, // zeros in the middle stay empty, nothing is packed
        {0, 0, "COND", "ТВО"},
        {0, 0, "AGE", "28 суток"}, // 0x81, material 1
        {0, 1, "COND", ""},
        {0, 1, "AGE", ""}, // 0x81, material 8 (brick)
        {0, 2, "COND", "Норм."},
        {0, 2, "AGE", "100 суток"}, // 0x02
        {0, 4, "AGE", ""},          // age index 5
        {0, 0, "TIME", "00:05:00"},
        {0, 0, "DATE", "01.01.2009"},
        {0, 2, "TIME", "23:59:59"},
        {0, 2, "DATE", "31.12.2021"},
        {0, 0, "DIR", "б"},
        {0, 3, "DIR", ""},
        {0, 3, "ARTICLE", ""},
        {0, 3, "MATERIAL", ""},
        {0, 0, "K_C", "1.05"},
        {0, 0, "V_135", "12.3"},
        {0, 0, "S_T", "0.0"},
        {0, 5, "ARTICLE", "3"},
        {0, 5, "MATERIAL", "тяж. бетон на граните"},
        {0, 5, "S_T", "1.23"},
        {0, 5, "B_135", "B15"},
        {0, 5, "MODE", "1"},
        {0, 5, "N", "1.0"},
        {0, 6, "MATERIAL", ""},
        {0, 6, "B_135", ""},
        {0, 6, "S_T", "655.35"},
        // ЗОРБЕЛ.03, earlier layout: class from V and R; time, date and impacts one byte lower.
        {1, 0, "B_135", "B15"},
        {1, 1, "B_135", "B90"},
        {1, 2, "B_135", "B12,5"},
        {1, 3, "B_135", "-"},
        {1, 0, "TIME", "09:20:10"},
        {1, 0, "DATE", "05.06.2008"},
        {1, 0, "M15", "20.1"},
        {1, 0, "COUNT", "4"},
        {1, 0, "COND", "ТВО"},
        {1, 2, "COND", ""},
        {1, 4, "B_135", "B25"},
        // ЗОРБЕЛ.01: no time, date, impacts or class.
        {2, 0, "DATE", ""},
        {2, 0, "COUNT", ""},
        {2, 0, "S_T", "0.0"},
        {2, 0, "TYPE", "1"},
        {2, 2, "DIR", ""},
        {2, 3, "ARTICLE", "4"},
        {2, 3, "S_T", "1.45"},
        {2, 3, "MATERIAL", "кирпич керамический"},
        {2, 4, "MATERIAL", ""},
        {2, 4, "N", "2.0"},
        // ЗОРБЕЛ.02.
        {3, 0, "ARTICLE", "Basic"},
        {3, 0, "MODE", "0"},
        {3, 0, "DIR", "а"}, // flags 0x92
        {3, 1, "ARTICLE", "9"},
        {3, 1, "MODE", "1"},
        {3, 1, "DIR", "в"}, // flags 0x04
        {3, 2, "ARTICLE", ""},
        {3, 2, "MODE", "1"},
        {3, 2, "DIR", ""}, // flags 0xA5
        {3, 3, "ARTICLE", "3"},
        {3, 0, "M1", "25.0"},
        {3, 0, "M2", ""},
        {3, 0, "M3", "25.0"},
        {3, 0, "COUNT", "3"},
        {3, 0, "TIME", "00:00"},
        {3, 0, "DATE", "01.01.2009"},
        {3, 1, "TIME", "09:05"},
        {3, 0, "R", "25.05"},
        {3, 0, "K_C", "1.05"},
        {3, 0, "S_T", ""},
        {3, 0, "V_135", ""},
        {3, 0, "MATERIAL", ""},
        {3, 0, "B_135", ""},
        {3, 0, "TYPE", "2"},
    };
    // Each golden image is decoded once, and the cases only look up cells.
    QTemporaryDir dir;
    std::vector<std::vector<QStringList>> tables;
    for (const Golden& golden : kGolden)
        tables.push_back(decodedRows(dir, golden));
    for (const Case& c : cases) {
        EXPECT_EQ(cell(tables[static_cast<std::size_t>(c.golden)], c.row, c.field),
                  QString::fromUtf8(c.value))
            << kGolden[c.golden].name << " row " << c.row << " " << c.field;
    }
}

// The cases show that R below 3.5 gives "-" (3.4), that a value between classes takes the lower
// class (4.9 gives B3,5 and 89.9 gives B80), and that 90 and 100 both give B90.
TEST(Decoders, ClassFromStrength) {
    platform::testing::LocaleScope comma(platform::testing::LocaleScope::comma());
    struct Case {
        double V, R;
        const char* expected;
    };
    const Case cases[] = {
        {10, 20, "B15"},    {0, 100, "B90"},  {0, 90, "B90"}, {0, 89.9, "B80"},
        {0, 20, "B20"},     {0, 3.5, "B3,5"}, {0, 3.4, "-"},  {70, 50, "-"},
        {0, 27.5, "B27,5"}, {0, 4.9, "B3,5"}, {25.5, 0, "-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassFromStrength(c.V, c.R), QString::fromLatin1(c.expected))
            << c.V << " " << c.R;
    // The second scope switches the decimal separator to a point, so 13 now reads B12.5 instead of
    // B12,5.
    platform::testing::LocaleScope point(platform::testing::LocaleScope::point());
    EXPECT_EQ(ClassFromStrength(0, 13), "B12.5");
}

TEST(Decoders, IsLaterRecordComparesFromYearToSecond) {
    // The reference is a date followed directly by a time. The stamps carry a two-digit year, so
    // 21 stands for 2021.
    const QString reference = "15.06.2021"
                              "10:30:45";
    struct Case {
        RecordStamp stamp;
        bool later;
    };
    const Case cases[] = {
        {{21, 6, 15, 10, 30, 45}, false},
        {{21, 6, 15, 10, 30, 46}, true},
        {{21, 6, 15, 10, 31, 0}, true},
        {{21, 6, 15, 9, 59, 59}, false},
        {{22, 1, 1, 0, 0, 0}, true},
        {{20, 12, 31, 23, 59, 59}, false},
        {{21, 7, 1, 0, 0, 0}, true},
        {{21, 6, 16, 0, 0, 0}, true},
        {{21, 6, 15, 10, 30, std::nullopt}, false}, // to the minute: equal is not later
        {{21, 6, 15, 10, 31, std::nullopt}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsLaterRecord(reference, c.stamp), c.later)
            << c.stamp.year << "-" << c.stamp.month << "-" << c.stamp.day << " " << c.stamp.hour
            << ":" << c.stamp.minute;
    // With kNoStoredStamp as the reference, a stamp one second past all zeros counts as later, and
    // all zeros does not.
    EXPECT_TRUE(IsLaterRecord(kNoStoredStamp, {0, 0, 0, 0, 0, 1}));
    EXPECT_FALSE(IsLaterRecord(kNoStoredStamp, {0, 0, 0, 0, 0, 0}));
    // A reference without seconds compared with a minute-only stamp: 10:31 is later than 10:30.
    EXPECT_TRUE(IsLaterRecord("15.06.2021"
                              "10:30",
                              {21, 6, 15, 10, 31, std::nullopt}));
}

// The boundary lies between 070218 (Earlier) and 070219 (Current).
TEST(Decoders, LayoutFollowsTheSoftwareVersion) {
    EXPECT_EQ(layoutForVersion("070219"), Zorb03Layout::Current);
    EXPECT_EQ(layoutForVersion("120101"), Zorb03Layout::Current);
    EXPECT_EQ(layoutForVersion("070218"), Zorb03Layout::Earlier);
    EXPECT_EQ(layoutForVersion("051231"), Zorb03Layout::Earlier);
    EXPECT_EQ(layoutForVersion(""), Zorb03Layout::Current); // an image that was not downloaded
}

// The simulated instrument's images (tools/comsim) decode to the measurements it meant: each
// generation's records lie where the decoder reads them.
TEST(Decoders, SimulatorImagesDecodeToTheMeasurementsMeant) {
    struct Case {
        const char* name;
        std::uint8_t code;
        comsim::Version version;
    };
    const Case cases[] = {
        {"ЗОРБЕЛ.01", 1, comsim::kCurrentSoftware},
        {"ЗОРБЕЛ.02", 5, comsim::kCurrentSoftware},
        {"ЗОРБЕЛ.03", 3, comsim::kCurrentSoftware},
        {"ЗОРБЕЛ.03 before 19.02.07", 3, {3, 11, 20}},
    };
    // Only the first two counts show up as rows: basic and individual, or just the first on
    // ЗОРБЕЛ.02, as the final check confirms.
    const comsim::SectionCounts counts{13, 7, 2};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray image = comsim::GenerateImage(c.code, counts, c.version);
        const flashimage::Description meant = comsim::DescribeImage(c.code, counts, c.version);
        // The version is written as six digits, so {3, 11, 20} becomes "031120", which is a
        // version before 070219 and so decodes with the Earlier layout.
        const QString versionNumber =
            QString::asprintf("%02d%02d%02d", c.version[0], c.version[1], c.version[2]);
        const DecodedImage decoded =
            decodeImage(bytesOf(image), c.code, layoutForVersion(versionNumber), std::nullopt);
        ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
        const int generation = meant.generation;
        // Strengths are stored in hundredths on generation 2 and in tenths otherwise. For example,
        // r=3000 on a ЗОРБЕЛ.02 reads 30.0, and r=120 on a ЗОРБЕЛ.03 reads 12.0.
        const double strengthUnit = generation == 2 ? 100.0 : 10.0;
        std::size_t at = 0;
        for (const flashimage::Section& section : meant.sections) {
            const bool individual = section.name == QLatin1String("individual");
            for (std::size_t i = 0; i < section.records.size(); ++i, ++at) {
                SCOPED_TRACE(section.name.toStdString() + " " + std::to_string(i));
                ASSERT_LT(at, decoded.rows.size());
                const MeasurementRow& row = decoded.rows[at];
                const auto& values = section.records[i].values;
                // A key missing from the description reads as 0, just as the generator writes an
                // unset value.
                const auto value = [&](const char* key, std::size_t index = 0) {
                    const auto found = values.find(QString::fromLatin1(key));
                    return found == values.end() ? 0 : found->second.at(index);
                };
                EXPECT_EQ(row.N, double(i + 1));
                EXPECT_EQ(row.R, value("r") / strengthUnit);
                EXPECT_EQ(row.K_C, value("kc") / 100.0);
                // A zero impact is not stored: it stays empty in M, and COUNT counts only the
                // non-zero ones. This is why M2 is empty while COUNT is 5 in the edge cases.
                std::array<std::optional<double>, kImpactFields> impacts{};
                int stored = 0;
                if (values.count("impacts")) {
                    const std::vector<int>& raw = values.at("impacts");
                    for (std::size_t k = 0; k < raw.size(); ++k)
                        if (raw[k] != 0) {
                            impacts[k] = raw[k] / strengthUnit;
                            ++stored;
                        }
                }
                EXPECT_EQ(row.M, impacts);
                // ЗОРБЕЛ.01 records carry no date, time or count, so only mode, V_135 and S_T are
                // checked for them.
                if (generation == 1) {
                    EXPECT_EQ(row.MODE, individual ? 1 : 0);
                    EXPECT_EQ(row.V_135, value("v") / 10.0);
                    EXPECT_EQ(row.S_T, value("st") / 100.0);
                    EXPECT_TRUE(row.DATE.isEmpty());
                    continue;
                }
                EXPECT_EQ(row.COUNT, double(stored));
                EXPECT_EQ(row.DATE, dateText(value("date", 0), value("date", 1), value("date", 2)));
                if (generation == 2) {
                    // The mode comes from the high nibble of flags: 9 means basic (0) and anything
                    // else means individual (1). For example, 0x92 gives 0 and 0x04 gives 1.
                    EXPECT_EQ(row.MODE, (value("flags") >> 4) == 9 ? 0 : 1);
                    EXPECT_EQ(row.TIME, timeText(value("time", 0), value("time", 1), std::nullopt));
                    continue;
                }
                EXPECT_EQ(row.MODE, individual ? 1 : 0);
                EXPECT_EQ(row.V_135, value("v") / 10.0);
                // The description lists the time as seconds, minutes, hours, so the parts are
                // passed to timeText in reverse order.
                EXPECT_EQ(row.TIME, timeText(value("time", 2), value("time", 1), value("time", 0)));
                if (individual) {
                    EXPECT_EQ(row.S_T, value("st") / 100.0);
                }
            }
        }
        // Rows come in section order with none extra, so `at` ends equal to the number of rows.
        EXPECT_EQ(decoded.rows.size(), at);
        EXPECT_EQ(at,
                  generation == 2 ? std::size_t(counts[0]) : std::size_t(counts[0] + counts[1]));
    }
}

class DecoderAppend : public ::testing::Test {
protected:
    // A table made of one image; then the image `next` appended to it.
    TableOutcome createThenAppend(const QByteArray& first, const QByteArray& next, int type,
                                  std::vector<QStringList>* rows) {
        const TableOutcome made =
            createTableFromImage(path_, bytesOf(first), type, Zorb03Layout::Current);
        EXPECT_TRUE(made.ok()) << made.error.toStdString();
        platform::dbf::Table table;
        EXPECT_TRUE(openMeasurementTable(table, path_));
        TableOutcome appended = appendImage(table, bytesOf(next), type, Zorb03Layout::Current);
        table.close();
        *rows = dbfRows(path_);
        return appended;
    }
    // Each report becomes its "Добавлено записей …" text, and the texts are joined with '|' so the
    // order of methods is checked as well.
    static QString reports(const TableOutcome& outcome) {
        QStringList texts;
        for (const AppendReport& report : outcome.reports)
            texts << appendMessage(report);
        return texts.join('|');
    }
    QTemporaryDir dir_;
    QString path_ = dir_.filePath("t.db");
};

TEST_F(DecoderAppend, SameZorb03ImageTwiceAddsNothing) {
    const QByteArray image = readFile(dataPath("zorb03-current.bin"));
    std::vector<QStringList> rows;
    // Appending the same image adds nothing, but a report is still given for each method, with a
    // count of 0. The table keeps its 7 rows.
    const TableOutcome appended = createThenAppend(image, image, 3, &rows);
    EXPECT_EQ(reports(appended), "Добавлено записей в базовый метод: 0|"
                                 "Добавлено записей в индивидуальный метод: 0");
    EXPECT_EQ(rows.size(), 1u + 7u);
}

TEST_F(DecoderAppend, NewerZorb03ImageAddsOnlyItsNewerRecords) {
    const QString older = "section basic\n"
                          "record r=100 time=0,0,8 date=1,2,21\n"
                          "record r=110 time=0,0,9 date=1,2,21\n"
                          "section individual\n"
                          "record r=200 time=0,0,8 date=1,2,21\n";
    // Each new record is later than the last stored record of its own method. 1,0,9 is one second
    // after 0,0,9; 1,3,21 is newer by its date despite an earlier time; 1,2,22 is newer by its
    // date's last part.
    const QString newer = "section basic\n"
                          "record r=100 time=0,0,8 date=1,2,21\n"
                          "record r=110 time=0,0,9 date=1,2,21\n"
                          "record r=120 time=1,0,9 date=1,2,21\n" // one second later
                          "record r=130 time=0,0,7 date=1,3,21\n"
                          "section individual\n"
                          "record r=200 time=0,0,8 date=1,2,21\n"
                          "record r=210 time=0,0,8 date=1,2,22\n";
    std::vector<QStringList> rows;
    const TableOutcome appended = createThenAppend(imageFrom(older), imageFrom(newer), 3, &rows);
    EXPECT_EQ(reports(appended), "Добавлено записей в базовый метод: 2|"
                                 "Добавлено записей в индивидуальный метод: 1");
    ASSERT_EQ(rows.size(), 1u + 6u);
    // Rows of each method follow the file: the new ones at the end, numbered by their position.
    EXPECT_EQ(cell(rows, 3, "R"), "12.0");
    EXPECT_EQ(cell(rows, 3, "N"), "3.0");
    EXPECT_EQ(cell(rows, 4, "R"), "13.0");
    EXPECT_EQ(cell(rows, 4, "N"), "4.0");
    EXPECT_EQ(cell(rows, 5, "R"), "21.0");
    EXPECT_EQ(cell(rows, 5, "N"), "2.0");
    EXPECT_EQ(cell(rows, 5, "MODE"), "1");
}

TEST_F(DecoderAppend, Zorb01ImageTwiceStoresEveryRecordTwice) {
    const QByteArray image = readFile(dataPath("zorb01.bin"));
    std::vector<QStringList> rows;
    // ЗОРБЕЛ.01 records have no timestamp, so nothing can be found already stored: all 3 basic and
    // 2 individual records are added again, and data rows 5 to 9 repeat rows 0 to 4.
    const TableOutcome appended = createThenAppend(image, image, 1, &rows);
    EXPECT_EQ(reports(appended), "Добавлено записей в базовый метод: 3|"
                                 "Добавлено записей в индивидуальный метод: 2");
    ASSERT_EQ(rows.size(), 1u + 10u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(rows[static_cast<std::size_t>(6 + i)], rows[static_cast<std::size_t>(1 + i)]);
    // An empty section gives no message on a ЗОРБЕЛ.01.
    std::vector<QStringList> again;
    const TableOutcome onlyBasic =
        createThenAppend(image, imageFrom("generation 1\nsection basic\nrecord r=5\n"), 1, &again);
    EXPECT_EQ(reports(onlyBasic), "Добавлено записей в базовый метод: 1");
}

TEST_F(DecoderAppend, Zorb02ComparesToTheMinuteAgainstTheLastRowOfEitherMethod) {
    const QString stored = "generation 2\nsection records\n"
                           "record flags=0x92 r=1000 date=1,2,21 time=9,30\n"
                           "record flags=0x04 r=2000 date=1,2,21 time=9,40\n";
    const QString next = "generation 2\nsection records\n"
                         "record flags=0x92 r=1000 date=1,2,21 time=9,30\n"
                         "record flags=0x04 r=2000 date=1,2,21 time=9,40\n"
                         "record flags=0x92 r=3000 date=1,2,21 time=9,41\n";
    std::vector<QStringList> rows;
    // ЗОРБЕЛ.02 has one section, so N is the record's place in the image. The third record, at
    // 9:41, becomes N 3, and only the basic report is given.
    TableOutcome appended = createThenAppend(imageFrom(stored), imageFrom(next), 5, &rows);
    // The newest stored row is the individual one at 9:40: that record is not added again.
    EXPECT_EQ(reports(appended), "Добавлено записей в базовый метод: 1");
    ASSERT_EQ(rows.size(), 1u + 3u);
    EXPECT_EQ(cell(rows, 2, "R"), "30.0");
    EXPECT_EQ(cell(rows, 2, "N"), "3.0");

    // The same image again adds nothing, and the report is still for the basic method only.
    appended = createThenAppend(imageFrom(stored), imageFrom(stored), 5, &rows);
    EXPECT_EQ(reports(appended), "Добавлено записей в базовый метод: 0");
}

TEST_F(DecoderAppend, CountsPastTheImageAreRefusedBeforeAnyRow) {
    // Each description declares a count larger than the records present, including 65535. The
    // decode must fail with no rows, create must leave no file, and append must leave the table
    // byte for byte as it was.
    const QString cases[] = {
        "section basic count=3\nrecord r=1\nrecord r=2\nsection individual\n",
        "section basic\nrecord r=1\nsection individual count=1\n",
        "section basic count=65535\nrecord r=1\n",
        "layout earlier\nsection basic count=2\nrecord r=1\nsection individual\n",
        "generation 1\nsection basic count=2\nrecord r=1\nsection individual\n",
        "generation 2\nsection records count=2\nrecord r=1\n",
    };
    const QByteArray good = readFile(dataPath("zorb03-current.bin"));
    ASSERT_TRUE(createTableFromImage(path_, bytesOf(good), 3, Zorb03Layout::Current).ok());
    const QByteArray before = readFile(path_);
    for (const QString& description : cases) {
        // A description with no generation or layout line is built as a ЗОРБЕЛ.03.
        const QByteArray image =
            imageFrom(description.startsWith("generation") || description.startsWith("layout")
                          ? description
                          : "generation 3\n" + description);
        // The instrument type is chosen from the generation line, with the same codes as the
        // golden images.
        const int type = description.startsWith("generation 1")   ? 1
                         : description.startsWith("generation 2") ? 5
                                                                  : 3;
        const Zorb03Layout layout = description.startsWith("layout earlier")
                                        ? Zorb03Layout::Earlier
                                        : Zorb03Layout::Current;
        // A whole image in a larger buffer: the decoder sees only the downloaded length.
        const DecodedImage decoded = decodeImage(bytesOf(image), type, layout, std::nullopt);
        EXPECT_FALSE(decoded.ok()) << description.toStdString();
        EXPECT_TRUE(decoded.rows.empty());

        const QString fresh = dir_.filePath("fresh.db");
        EXPECT_FALSE(createTableFromImage(fresh, bytesOf(image), type, layout).ok());
        EXPECT_FALSE(QFile::exists(fresh)) << description.toStdString();

        platform::dbf::Table table;
        ASSERT_TRUE(openMeasurementTable(table, path_));
        EXPECT_FALSE(appendImage(table, bytesOf(image), type, layout).ok());
        table.close();
        EXPECT_EQ(readFile(path_), before) << description.toStdString();
    }
    // Images too short for their counts.
    for (const QByteArray& tiny : {QByteArray(), QByteArray(1, '\0'), QByteArray(3, '\0')})
        EXPECT_FALSE(flash2zorb03(bytesOf(tiny), Zorb03Layout::Current, std::nullopt).ok());
    EXPECT_TRUE(
        flash2zorb03(bytesOf(QByteArray(4, '\0')), Zorb03Layout::Current, std::nullopt).ok());
}

TEST(ImageFile, LongerThanTheImageBufferIsRefused) {
    QTemporaryDir dir;
    const auto write = [&dir](qsizetype size) {
        QFile file(dir.filePath("image.bin"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, '\0'));
        return file.fileName();
    };
    // An image of exactly 65536 bytes is loaded whole. One byte more is refused, and so is a file
    // that does not exist.
    EXPECT_TRUE(loadImageFile(write(65536)).ok());
    EXPECT_EQ(loadImageFile(write(65536)).bytes.size(), 65536);
    EXPECT_FALSE(loadImageFile(write(65537)).ok());
    EXPECT_FALSE(loadImageFile(dir.filePath("missing.bin")).ok());
}
