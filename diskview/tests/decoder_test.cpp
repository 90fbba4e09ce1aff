/*
 * Tests the archive decoder on archives made by the sample builder: which cells of a row get text,
 * which columns the archive turns on or off, how codes, dates and numbers become text, how file
 * length limits the row count, and how shown columns become saved lines. Every decode goes through
 * the one shared ArchiveBuffer, so each call replaces the bytes of the one before.
 */
#include "diskview/core/archivedecoder.h"
#include "diskview/core/archivesearch.h"
#include "diskview/core/tablelayout.h"
#include "diskview/core/valuetexts.h"
#include "platform/testing/testsupport.h"
#include "tools/archivewriter/archivebuilder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace diskview;
using platform::testing::LocaleScope;
namespace sample = diskview::sample;

namespace {

// The buffer is large; one per test process, like the program's.
ArchiveBuffer& buffer() {
    // Created on first use and kept for the process; holding it through a pointer puts the buffer
    // itself on the heap.
    static auto b = std::make_unique<ArchiveBuffer>();
    return *b;
}

DecodedArchive decode(const QByteArray& bytes) {
    buffer().Assign({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                     static_cast<std::size_t>(bytes.size())});
    return DecodeArchive(buffer());
}

DecodedArchive decode(const sample::Archive& archive) {
    return decode(sample::Build(archive));
}

// rMean 25000 with variation 135 is the pair that ClassValue turns into 19465.5, class B15, in the
// tests below.
sample::Record record(std::uint32_t dependency, std::uint32_t material) {
    sample::Record r;
    r.dependency = dependency;
    r.material = material;
    r.rMean = 25000;
    r.variation = 135;
    return r;
}

QString Q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

} // namespace

TEST(Decoder, FullRecordGivesEveryColumn) {
    sample::Record r = record(0, 0);
    r.year = 2019, r.month = 3, r.day = 5, r.hour = 9, r.minute = 5, r.second = 0;
    r.product = 11, r.hardeningType = 0, r.hardeningAge = 1, r.direction = 3, r.ksX100 = 105;
    r.aMean = 1234, r.pMean = 2345;
    r.entries = {{1100, 2100, 25123, 0}, {1200, 2200, 24000, 7}};
    const DecodedArchive a = decode(sample::Archive{1, {r}});
    ASSERT_EQ(a.rows.size(), 1u);
    const RowTexts& row = a.rows[0];
    // The first entry {1100, 2100, 25123, 0} lands as 1,1 and 2,1 in columns 52 and 53 and as
    // 25,123 and 0 in columns 20 and 21; the second follows in 54, 55, 22 and 23. Empty texts
    // check that unwritten columns stay empty.
    const std::pair<int, QString> expected[] = {
        {0, "1"},
        {1, "05.03.2019"},
        {2, "09:05:00"},
        {3, Q("Базовая характеристика")},
        {4, Q("Тяжелый бетон на граните")},
        {5, Q("Свая")},
        {6, Q("Норм.")},
        {7, Q("28 сут.")},
        {8, "("},
        {9, "1,05"},
        {10, "25"},
        {11, "B15"},
        {12, "2"},
        {15, "1,234"},
        {17, "2,345"},
        {20, "25,123"},
        {21, "0"},
        {22, "24"},
        {23, "7"},
        {52, "1,1"},
        {53, "2,1"},
        {54, "1,2"},
        {55, "2,2"},
        {24, ""},
        {56, ""},
        {13, ""},
        {50, ""},
        {86, ""},
    };
    for (const auto& [column, text] : expected)
        EXPECT_EQ(row[column], text) << "column " << column;
    EXPECT_EQ(a.showHardening, true);
    EXPECT_EQ(a.showConcreteClass, true);
}

TEST(Decoder, ModesDependenciesAndBricks) {
    // class_column is the archive's showConcreteClass; nullopt means that this record did not
    // decide it.
    struct Case {
        std::uint32_t mode, dependency, material;
        bool material_shown, hardening_shown, class_written;
        std::optional<bool> class_column;
    };
    const Case cases[] = {
        {0, 0, 0, false, false, false, false}, // short mode, basic: nothing extra, class hidden
        {0, 3, 0, true, false, false, false},  // individual characteristic shows the material
        {1, 0, 0, true, true, true, true},
        {1, 3, 0, true, false, true, true},          // hardening only for basic or none
        {1, 10, 0, true, true, false, false},        // no characteristic: no strength, class hidden
        {1, 0, 7, true, false, false, std::nullopt}, // bricks leave the class column alone
        {1, 0, 8, true, false, false, std::nullopt},
        {1, 0, 9, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << "/" << c.dependency << "/" << c.material);
        const DecodedArchive a =
            decode(sample::Archive{c.mode, {record(c.dependency, c.material)}});
        ASSERT_EQ(a.rows.size(), 1u);
        const RowTexts& row = a.rows[0];
        EXPECT_EQ(!row[Column::Material].isEmpty(), c.material_shown);
        EXPECT_EQ(!row[Column::HardeningType].isEmpty(), c.hardening_shown);
        EXPECT_EQ(!row[Column::HardeningConditions].isEmpty(), c.hardening_shown);
        EXPECT_EQ(!row[Column::ConcreteClass].isEmpty(), c.class_written);
        EXPECT_EQ(row[Column::MeanStrength].isEmpty(), c.dependency == 10);
        EXPECT_EQ(a.showHardening, c.mode == 1);
        EXPECT_EQ(a.showConcreteClass, c.class_column);
    }
}

TEST(Decoder, LastNonBrickRecordDecidesTheClassColumn) {
    // The brick (material 7) is passed over, so the second record, with no characteristic
    // (dependency 10), turns the class column off, although the first would show it.
    const DecodedArchive a =
        decode(sample::Archive{1, {record(0, 0), record(10, 0), record(0, 7)}});
    ASSERT_EQ(a.rows.size(), 3u);
    EXPECT_EQ(a.showConcreteClass, false);
    std::vector<bool> shown = ApplyVisibility(InitialVisibility(MainColumns()), a);
    EXPECT_FALSE(shown[Column::ConcreteClass]);
    EXPECT_TRUE(shown[Column::HardeningType]);
}

TEST(Decoder, HardeningConditions) {
    struct Case {
        std::uint32_t type, age;
        const char* text;
    };
    const Case cases[] = {{1, 0, "1 сут."},  {0, 0, "7 сут."},   {0, 1, "28 сут."},
                          {1, 1, "28 сут."}, {5, 2, "100 сут."}, {2, 0, ""},
                          {0, 3, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(HardeningConditionsText(c.type, c.age), Q(c.text)) << c.type << "/" << c.age;
}

TEST(Decoder, ClassIntervals) {
    struct Case {
        double value;
        const char* text;
    };
    // A value on a boundary belongs to the lower class: 5000 gives B3,5 and 20000 gives B15, while
    // 5000.0001 gives B5; values below 3500, negative ones included, give "-", and values above
    // 75000 give nothing.
    const Case cases[] = {
        {3000.5, "-"},     {3499.99, "-"},   {3500, "B3,5"}, {5000, "B3,5"},
        {5000.0001, "B5"}, {19465.5, "B15"}, {20000, "B15"}, {20000.5, "B20"},
        {75000, "B70"},    {75000.5, ""},    {-100, "-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConcreteClassText(c.value), Q(c.text)) << c.value;
    // With variation 0 the result is the mean plus 0.5, as both 3000 and 4000000000 show.
    EXPECT_DOUBLE_EQ(ClassValue(25000, 135), 19465.5);
    EXPECT_DOUBLE_EQ(ClassValue(3000, 0), 3000.5);
    // Products of large fields stay exact in floating point.
    EXPECT_DOUBLE_EQ(ClassValue(4000000000u, 0), 4000000000.5);
}

TEST(Decoder, CodesOutsideTheTablesGiveEmptyCells) {
    sample::Record r = record(11, 10);
    r.product = 12, r.hardeningType = 2, r.direction = 6;
    const DecodedArchive a = decode(sample::Archive{1, {r}});
    const RowTexts& row = a.rows.at(0);
    for (int column : {Column::Dependency, Column::Material, Column::Product, Column::HardeningType,
                       Column::Direction, Column::ConcreteClass})
        EXPECT_TRUE(row[column].isEmpty()) << column;
    EXPECT_EQ(a.showConcreteClass, false); // M >= 10: class not worked out
    r = record(0xFFFFFFFFu, 0xFFFFFFFFu);
    r.direction = 5;
    EXPECT_EQ(decode(sample::Archive{1, {r}}).rows.at(0)[Column::Direction], "-");
}

TEST(Decoder, EntryCountBeyondFifteenDecodesFifteen) {
    sample::Record r = record(0, 0);
    // The count field claims 200 while only fifteen entries are written: the count cell shows the
    // stored 200, entry 14 is still decoded, and column 84 stays empty.
    r.entries.assign(15, {1000, 2000, 30000, 1});
    r.entryCount = 200;
    const RowTexts row = decode(sample::Archive{1, {r}}).rows.at(0);
    EXPECT_EQ(row[Column::EntryCount], "200");
    EXPECT_EQ(row[Column::EntryStrength(14)], "30");
    EXPECT_EQ(row[Column::EntryP(14)], "2");
    EXPECT_TRUE(row[84].isEmpty());
}

TEST(Decoder, FileSizesAndErasedRecords) {
    const QByteArray one = sample::Build(sample::Archive{1, {record(0, 0)}});
    struct Case {
        QByteArray bytes;
        std::size_t rows;
    };
    sample::Archive erasedSecond{1, {record(0, 0), record(0, 0), record(0, 0)}};
    erasedSecond.records[1].erased = true;
    QByteArray tooLong = sample::Build(sample::Archive{1, std::vector(1000, record(3, 1))});
    // The first 24 bytes alone, or with 315 more, give no row; 315 bytes of filler after a whole
    // record add none; an erased record is skipped.
    const Case cases[] = {
        {QByteArray(), 0},
        {one.left(24), 0},
        {one.left(24 + 315), 0},
        {one, 1},
        {one + QByteArray(315, '\x7f'), 1},
        {sample::Build(erasedSecond), 1},
        {tooLong, 998}, // only the whole records that fit the buffer
    };
    for (const Case& c : cases)
        EXPECT_EQ(decode(c.bytes).rows.size(), c.rows) << c.bytes.size();
    // Rows are numbered in file order, so the last of the 998 rows is numbered 998.
    EXPECT_EQ(decode(tooLong).rows.back()[Column::Number], "998");
    // An empty file decides no visibility.
    EXPECT_EQ(decode(one.left(24)).showHardening, std::nullopt);
}

TEST(Decoder, DateAndTimeTexts) {
    struct Case {
        std::uint32_t y, mo, d, h, mi, s;
        const char* date;
        const char* time;
    };
    // Fields are written as stored, not checked: day 0, month 13 and year 7 appear as they are,
    // with day and month padded to two digits; hour 24 reads as 00, and 99:60:60 gives 00:00:00.
    const Case cases[] = {
        {2019, 3, 5, 9, 5, 0, "05.03.2019", "09:05:00"},
        {2019, 3, 5, 24, 5, 0, "05.03.2019", "00:05:00"},
        {2024, 12, 31, 23, 59, 59, "31.12.2024", "23:59:59"},
        {7, 13, 0, 99, 60, 60, "00.13.7", "00:00:00"},
        {0xFFFFFF00u, 100, 123, 0, 0, 0, "123.100.4294967040", "00:00:00"},
    };
    for (const Case& c : cases) {
        sample::Record r;
        r.year = c.y, r.month = c.mo, r.day = c.d, r.hour = c.h, r.minute = c.mi, r.second = c.s;
        const RowTexts row = decode(sample::Archive{1, {r}}).rows.at(0);
        EXPECT_EQ(row[Column::Date], c.date);
        EXPECT_EQ(row[Column::Time], c.time);
    }
}

TEST(Decoder, NumbersFollowTheLocale) {
    // With the test's default locale the separator is a comma: ksX100 95 gives 0,95 and aMean
    // 25123 gives 25,123, while zero gives 0 with no decimals. LocaleScope switches to a point for
    // the rest of the test.
    sample::Record r = record(0, 0);
    r.ksX100 = 95, r.aMean = 25123, r.pMean = 0;
    const QByteArray bytes = sample::Build(sample::Archive{1, {r}});
    {
        const RowTexts row = decode(bytes).rows.at(0);
        EXPECT_EQ(row[Column::Ks], "0,95");
        EXPECT_EQ(row[Column::MeanA], "25,123");
        EXPECT_EQ(row[Column::MeanP], "0");
    }
    LocaleScope point(LocaleScope::point());
    const RowTexts row = decode(bytes).rows.at(0);
    EXPECT_EQ(row[Column::Ks], "0.95");
    EXPECT_EQ(row[Column::MeanA], "25.123");
}

TEST(Decoder, DirectionArrows) {
    // Codes 0 to 5 are stored in the row as the characters of this string, one each, and
    // DirectionArrow turns each of them into the arrow at the same place in shown.
    const char* stored = "#&\"($-";
    const QString shown = Q("↑↗→↘↓-");
    for (int code = 0; code < 6; ++code) {
        EXPECT_EQ(DirectionText(code), QString(QLatin1Char(stored[code])));
        EXPECT_EQ(DirectionArrow(DirectionText(code)), QString(shown[code]));
    }
}

TEST(Decoder, SamplesDecodeAsDescribed) {
    struct Case {
        const char* file;
        std::size_t rows;
    };
    // full-998.bin gives the same row count as the too-long built archive above.
    for (const Case& c : {Case{"full-mode.bin", 6}, Case{"short-mode.bin", 3},
                          Case{"no-characteristic.bin", 3}, Case{"full-998.bin", 998}}) {
        ASSERT_TRUE(buffer().ReadFile(QStringLiteral(ZORB_SAMPLES_DIR "/") + c.file)) << c.file;
        EXPECT_EQ(DecodeArchive(buffer()).rows.size(), c.rows) << c.file;
    }
    EXPECT_FALSE(buffer().ReadFile(QStringLiteral(ZORB_SAMPLES_DIR "/absent.bin")));
}

TEST(TableLayout, SaveLinesHoldShownColumnsOnly) {
    // The visibility list hides B, so neither its title nor its cells appear; lines are
    // tab-separated, the titles first and then one line per row from the callback.
    const std::vector<ColumnSpec> columns = {{"A", true}, {"B", false}, {"C", true}};
    const QStringList lines = TableLines(columns, {true, false, true}, 2, [](int r, int c) {
        return QString("%1.%2").arg(r).arg(c);
    });
    EXPECT_EQ(lines, QStringList({"A\tC", "0.0\t0.2", "1.0\t1.2"}));
}
