/*
 * Checks the record layer. MeasurementRecord reads fixed offsets from either record layout. Impact
 * splits a word into a mark and a value in tenths. The code tables turn codes into texts. Archive
 * gives out record bytes according to its protocol major and record count. KcText rounds a stored
 * byte into text.
 */
#include "platform/testing/testsupport.h"
#include "usbload/core/archive.h"
#include "usbload/core/codetables.h"
#include "usbload/core/measurementrecord.h"

#include <array>
#include <functional>
#include <gtest/gtest.h>

using namespace usbload;

namespace {

// A 54-byte record whose every byte is distinct, so that a field read at a wrong offset or in the
// wrong byte order shows.
std::array<std::uint8_t, kRecordSizeV2> distinctBytes() {
    // The bytes run from 0x10 to 0x45, so no byte is zero and the value at each offset is that
    // offset plus 0x10.
    std::array<std::uint8_t, kRecordSizeV2> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(0x10 + i);
    return bytes;
}

} // namespace

TEST(CoreRecord, BothLayoutsReadEveryFieldAtItsOffset) {
    const auto bytes = distinctBytes();
    const auto v2 = MeasurementRecord::FromBytes(bytes);
    ASSERT_TRUE(v2.has_value());
    const auto impacts = v2->Impacts();
    // Words are little-endian: impact 0 is bytes 0x10 and 0x11, read as 0x1110, and impact 14 is
    // bytes 28 and 29.
    EXPECT_EQ(impacts[0].word, 0x1110);
    EXPECT_EQ(impacts[14].word, 0x2D2C);
    EXPECT_EQ(v2->Strength(), 0x2F2E);
    EXPECT_EQ(v2->Direction(), 0x30);
    EXPECT_EQ(v2->Product(), 0x31);
    EXPECT_EQ(v2->Dependency(), 0x32);
    EXPECT_EQ(v2->Kc(), 0x33);
    EXPECT_EQ(v2->Second(), 0x34);
    EXPECT_EQ(v2->Minute(), 0x35);
    EXPECT_EQ(v2->Hour(), 0x36);
    EXPECT_EQ(v2->Day(), 0x37);
    EXPECT_EQ(v2->Month(), 0x38);
    EXPECT_EQ(v2->Year(), 0x39);
    EXPECT_EQ(v2->MeanP(), 0x3D3C3B3Au);
    EXPECT_EQ(v2->MeanA(), 0x41403F3Eu);
    EXPECT_EQ(v2->Hardening(), 0x42);
    // The byte at offset 51 (0x43) lies between Hardening and Material, and no accessor here reads
    // it.
    EXPECT_EQ(v2->Material(), 0x44);
    EXPECT_EQ(v2->ConcreteClass(), 0x45);

    // The shorter layout is a prefix of the longer one and keeps its offsets up to Year.
    const auto v1 = MeasurementRecord::FromBytes(std::span(bytes).first(kRecordSizeV1));
    ASSERT_TRUE(v1.has_value());
    EXPECT_EQ(v1->Strength(), 0x2F2E);
    EXPECT_EQ(v1->Year(), 0x39);
    // Fields that lie beyond the short layout read as zero on a short record.
    EXPECT_FALSE(v1->MeanP() || v1->MeanA() || v1->Hardening() || v1->Material() ||
                 v1->ConcreteClass());

    // Zero, and the lengths next to each accepted size, are all refused.
    for (std::size_t size : {0u, 41u, 43u, 53u, 55u})
        EXPECT_FALSE(MeasurementRecord::FromBytes(std::span(bytes.data(), size))) << size;
}

TEST(CoreRecord, MarkedImpacts) {
    struct Case {
        std::uint16_t word;
        bool present;
        bool marked;
        double value;
    };
    // The top bit counts as a mark only when the low 15 bits are nonzero, so 0x8000 alone reads as
    // 32768 tenths, unmarked; 0x8064 is the mark plus 100 tenths, giving 10.0.
    const Case cases[] = {
        {0x0000, false, false, 0.0}, {0x0001, true, false, 0.1}, {0x8000, true, false, 3276.8},
        {0x8001, true, true, 0.1},   {0x8064, true, true, 10.0}, {0xFFFF, true, true, 3276.7},
    };
    for (const Case& c : cases) {
        const Impact impact{c.word};
        EXPECT_EQ(impact.present(), c.present) << c.word;
        EXPECT_EQ(impact.marked(), c.marked) << c.word;
        EXPECT_DOUBLE_EQ(impact.value(), c.value) << c.word;
    }
}

TEST(CoreRecord, CodeTablesFirstLastAndBeyond) {
    struct Case {
        const char* table;
        std::function<QString(std::uint8_t)> text;
        std::uint8_t code;
        const char* expected;
    };
    // The direction table depends on the layout version: code 0 is an up arrow in version 1 and a
    // down arrow in version 2.
    const auto v1 = [](std::uint8_t code) { return DirectionText(1, code); };
    const auto v2 = [](std::uint8_t code) { return DirectionText(2, code); };
    // Codes past a table's end give empty text for directions and " - " for the other tables;
    // class code 0 also gives " - ".
    const Case cases[] = {
        {"direction 1", v1, 0, "↑"},
        {"direction 1", v1, 4, "↓"},
        {"direction 1", v1, 5, ""},
        {"direction 2", v2, 0, "↓"},
        {"direction 2", v2, 3, "↗"},
        {"direction 2", v2, 4, "↑"},
        {"direction 2", v2, 255, ""},
        {"direction 3", [](std::uint8_t code) { return DirectionText(3, code); }, 0, ""},
        {"product", ProductText, 0, "изделие"},
        {"product", ProductText, 11, "полы"},
        {"product", ProductText, 12, " - "},
        {"dependency", DependencyText, 0, "БАЗОВАЯ"},
        {"dependency", DependencyText, 5, "ИНДИВИД.<5>"},
        {"dependency", DependencyText, 9, "ИНДИВИД.<9>"},
        {"dependency", DependencyText, 10, " - "},
        {"hardening", HardeningText, 0, "ТВО"},
        {"hardening", HardeningText, 1, "НОРМ"},
        {"hardening", HardeningText, 2, " - "},
        {"hardening time", HardeningTimeText, 0, "7 сут."},
        {"hardening time", HardeningTimeText, 1, "1 сут."},
        {"hardening time", HardeningTimeText, 2, " - "},
        {"material", MaterialText, 0, " Материал "},
        {"material", MaterialText, 9, "Кирпич керамический"},
        {"material", MaterialText, 10, " - "},
        {"class", ClassText, 0, " - "},
        {"class", ClassText, 1, "B3,5"},
        {"class", ClassText, 2, "B3,5"},
        {"class", ClassText, 10, "B25,0"},
        {"class", ClassText, 23, "B90,0"},
        {"class", ClassText, 24, " - "},
        {"class", ClassText, 255, " - "},
    };
    // Each failure names its table and code, so the failing case shows.
    for (const Case& c : cases)
        EXPECT_EQ(c.text(c.code), QString::fromUtf8(c.expected)) << c.table << " " << int(c.code);
}

TEST(CoreRecord, ArchiveGivesRecordsOfItsMajorBelowItsCount) {
    Archive archive;
    archive.Records[0] = distinctBytes();
    archive.RecordCount = 1;
    EXPECT_TRUE(archive.recordBytes(0).empty()) << "major 0 keeps no records";

    // Under major 1, every record is cut to the short layout.
    archive.ProtocolMajor = 1;
    EXPECT_EQ(archive.recordBytes(0).size(), kRecordSizeV1);
    EXPECT_FALSE(archive.record(0)->hasMajor2Fields());
    archive.ProtocolMajor = 2;
    EXPECT_EQ(archive.record(0)->Strength(), 0x2F2E);
    // An index equal to RecordCount gives no record.
    EXPECT_FALSE(archive.record(1));

    archive.RecordCount = 1000; // never held, but a slot past the last one is never read
    // Index 998 is the last slot read; 999 is refused even though it lies below the count.
    EXPECT_TRUE(archive.recordBytes(998).size() == kRecordSizeV2);
    EXPECT_TRUE(archive.recordBytes(999).empty());
}

// Kc to one significant digit, halves up, on the stored hundredths: the halves 0,15 0,35 0,85
// 0,95 have no exact binary fraction and fell the wrong way when rounded as doubles.
TEST(CoreRecord, KcRoundsItsByteToOneSignificantDigitHalvesUp) {
    // For example, 149 stands for 1,49, whose one significant digit rounds down to 1,00, while 150
    // rounds up to 2,00; 9 already has one digit and stays 0,09.
    const struct {
        std::uint8_t kc;
        const char* text;
    } cases[] = {{15, "0,20"},  {35, "0,40"},  {85, "0,90"},  {95, "1,00"},  {14, "0,10"},
                 {87, "0,90"},  {96, "1,00"},  {115, "1,00"}, {150, "2,00"}, {149, "1,00"},
                 {250, "3,00"}, {255, "3,00"}, {100, "1,00"}, {10, "0,10"},  {9, "0,09"},
                 {5, "0,05"},   {0, "0,00"}};
    for (const auto& c : cases)
        EXPECT_EQ(KcText(c.kc), QString::fromUtf8(c.text)) << int(c.kc);
    // With the point locale set, the decimal separator follows it.
    platform::testing::LocaleScope point(platform::testing::LocaleScope::point());
    EXPECT_EQ(KcText(35), "0.40");
}
