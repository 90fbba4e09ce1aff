// Sm and Vm of a section and of a construction, computed from measurement tables; the letters
// offered on a tab; r and St as the boxes give them; the result texts.

#include "comload/core/strengthstats.h"
#include "comload/tests/stats_tables.h"
#include "platform/testing/testsupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace comload;
using comload::testing::groupRows;
using comload::testing::StatsRow;
using platform::dbf::Table;

namespace {

struct OpenTable {
    QTemporaryDir dir;
    Table table;
    explicit OpenTable(const std::vector<StatsRow>& rows) {
        const QString path = dir.filePath(QStringLiteral("t.db"));
        EXPECT_TRUE(comload::testing::writeStatsTable(path, rows));
        EXPECT_TRUE(table.open(path));
    }
};

std::vector<StatsRow> concat(std::initializer_list<std::vector<StatsRow>> parts) {
    std::vector<StatsRow> rows;
    for (const auto& part : parts)
        rows.insert(rows.end(), part.begin(), part.end());
    return rows;
}

} // namespace

TEST(StrengthStats, WorkedSectionExampleOnABasicTab) {
    // R 10, 20, 30, 40 MPa; the rows' S_T (5) is not used on a basic tab with entry off.
    OpenTable t(groupRows("A", {10, 20, 30, 40}, 0, 5));
    const StatsTable table(t.table);
    const StCheck st = check_st(table, tabMode(1), false, "A", "12,5");
    EXPECT_TRUE(st.valid);
    EXPECT_EQ(st.st, 0.0);
    EXPECT_EQ(st.boxText, "12,5");
    const RCheck r = check_kp(false, "garbage");
    ASSERT_TRUE(r.valid);
    const StatsResult result = calc_uch(table, 'A', *st.st, r.r);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.SmText, "=16,34 МПа");
    EXPECT_EQ(result.VmText, "=65,4%");
    EXPECT_NEAR(result.Sm, 16.3417, 1e-4);
}

TEST(StrengthStats, SectionTakesStDividedByNMinusOneAndTheTypedR) {
    // St 3 over N - 1 = 3 adds 1 to s: (12.9099 + 1) / (0.7 * 1 + 0.3) = 13.91 ("=13,91 МПа"),
    // Vm 13.9099 / 25 * 100 = 55.64 ("=55,6%").
    OpenTable t(groupRows("A", {10, 20, 30, 40}, 1, 3));
    const StatsTable table(t.table);
    const StCheck st = check_st(table, tabMode(2), true, "A", "3");
    ASSERT_TRUE(st.valid);
    const RCheck r = check_kp(true, "1");
    ASSERT_TRUE(r.valid);
    const StatsResult result = calc_uch(table, 'A', *st.st, r.r);
    EXPECT_EQ(result.SmText, "=13,91 МПа");
    EXPECT_EQ(result.VmText, "=55,6%");
}

TEST(StrengthStats, ConstructionWorkedByHand) {
    // See constructionRows(): Sm = sqrt(80 / 3 + 3^2 / 5) = 5.3354, Vm = 20.52.
    OpenTable t(comload::testing::constructionRows());
    const StatsTable table(t.table);
    EXPECT_EQ(offeredLetters(table, tabMode(2)).letters, "ABCD");
    const StCheck st = check_st(table, tabMode(2), false, "ABCD", "0,00");
    ASSERT_TRUE(st.valid);
    EXPECT_EQ(st.boxText, "3"); // the first individual row of D, not its basic row (7)
    const StatsResult result = calc_const(table, "ABCD", *st.st);
    EXPECT_EQ(result.SmText, "=5,34 МПа");
    EXPECT_EQ(result.VmText, "=20,5%");
    EXPECT_NEAR(result.Sm, 5.33542, 1e-5);
    // Nlast is the last group's count in list order: with D first it would be A's 4 rows.
    EXPECT_EQ(calc_const(table, "DABC", 3).SmText, "=5,38 МПа");
}

TEST(StrengthStats, LettersOfferedOnATab) {
    // B has 3 rows (not offered), C has 4 rows only on the individual tab, D is shared by both
    // tabs (2 basic + 2 individual rows: offered on both and counted whole), E differs in
    // ARTICLE but has 3 rows, so nobody compares them.
    OpenTable t(concat({groupRows("A", {1, 2, 3, 4}), groupRows("B", {1, 2, 3}),
                        groupRows("C", {5, 6, 7, 8}, 1), groupRows("D", {10, 20}),
                        groupRows("D", {30, 40}, 1), groupRows("E", {1, 2}, 0, 0, "X"),
                        groupRows("E", {3}, 0, 0, "Y"), groupRows("a", {1, 2, 3, 4})}));
    const StatsTable table(t.table);
    EXPECT_EQ(offeredLetters(table, 0).letters, "AD");
    EXPECT_EQ(offeredLetters(table, 1).letters, "CD");
    EXPECT_TRUE(offeredLetters(table, 0).error.isEmpty());
    // A letter on both tabs of a pair is computed over all its rows: the worked example again.
    EXPECT_EQ(calc_uch(table, 'D', 0, kFixedR).SmText, "=16,34 МПа");

    // No letters at all: nothing offered.
    OpenTable empty(groupRows("", {1, 2, 3, 4, 5}));
    EXPECT_EQ(offeredLetters(StatsTable(empty.table), 0).letters, "");
}

TEST(StrengthStats, DifferentDependenciesInAGroupEndTheScan) {
    OpenTable t(
        concat({groupRows("A", {1, 2, 3, 4}, 1, 0, "1"), groupRows("B", {1, 2, 3}, 1, 0, "2"),
                groupRows("B", {4}, 1, 0, "3"), groupRows("C", {1, 2, 3, 4}, 1, 0, "1")}));
    const OfferedLetters offered = offeredLetters(StatsTable(t.table), 1);
    EXPECT_TRUE(offered.error.startsWith(kDifferentDependencies + "\nБуква B "));
    EXPECT_EQ(offered.failedLetter, QChar('B'));
    EXPECT_EQ(offered.letters, "A");
}

// The values a mixed letter holds, in the order of their first rows, with Russian counts; the
// dependencies of individual rows and the products of basic ones; a long list ends in a count.
TEST(StrengthStats, AMixedLetterNamesWhatItMixes) {
    const auto mixed = [](const std::vector<StatsRow>& rows) {
        OpenTable t(rows);
        const QString text = mixedGroupText(StatsTable(t.table), 'A');
        const qsizetype from = text.indexOf(": ") + 2;
        return text.mid(from, text.indexOf(". Для") - from);
    };
    EXPECT_EQ(
        mixed(concat({groupRows("A", {1}, 1, 0, "3"), groupRows("A", {1, 2, 3, 4, 5}, 1, 0, "1")})),
        "зависимость №3 — 1 измерение, зависимость №1 — 5 измерений");
    EXPECT_EQ(mixed(concat({groupRows("A", std::vector<double>(21, 1.0), 0, 0, "колонна"),
                            groupRows("A", {1, 2}, 0, 0, ""), groupRows("A", {1}, 1, 0, "")})),
              "изделие «колонна» — 21 измерение, изделие не указано — 2 измерения, зависимость не "
              "указана — 1 измерение");
    std::vector<StatsRow> many;
    for (int dependency = 1; dependency <= 7; ++dependency)
        for (const StatsRow& row : groupRows("A", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 1, 0,
                                             QString::number(dependency)))
            many.push_back(row);
    EXPECT_EQ(mixed(many), "зависимость №1 — 12 измерений, зависимость №2 — 12 измерений, "
                           "зависимость №3 — 12 измерений, зависимость №4 — 12 измерений, "
                           "зависимость №5 — 12 измерений, и еще 2 значения");
}

TEST(StrengthStats, DeletedRowsAndTheCallersOrderCount) {
    OpenTable t(concat({groupRows("A", {10, 20, 30, 40, 99}, 1, 0)}));
    ASSERT_TRUE(t.table.setValue(0, column::S_T, 2.5));
    ASSERT_TRUE(t.table.setValue(3, column::S_T, 4.25));
    ASSERT_TRUE(t.table.markDeleted({4}));
    const StatsTable table(t.table);
    EXPECT_EQ(calc_uch(table, 'A', 0, kFixedR).SmText, "=16,34 МПа");
    EXPECT_EQ(stBoxAfterCheck(table, 1, "A", "x"), "2,5");
    // The main table sorted: its first row of A is the one whose S_T is taken.
    EXPECT_EQ(stBoxAfterCheck(StatsTable(t.table, {3, 2, 1, 0}), 1, "A", "x"), "4,25");
    EXPECT_EQ(stBoxAfterCheck(table, 1, "", "x"), "x");
}

TEST(StrengthStats, ZeroMeanStrengthShowsSmAndNoVm) {
    // Every R 0: Q 0, s = St / (N - 1) = 3 / 3, Sm = 1 / 0.79 = 1.27; Vm would divide by 0.
    OpenTable t(concat({groupRows("A", {0, 0, 0, 0}), groupRows("B", {0, 0, 0, 0}),
                        groupRows("C", {0, 0, 0, 0}), groupRows("D", {0, 0, 0, 0})}));
    const StatsTable table(t.table);
    const StatsResult section = calc_uch(table, 'A', 3, kFixedR);
    EXPECT_EQ(section.SmText, "=1,27 МПа");
    EXPECT_FALSE(section.Vm);
    EXPECT_EQ(section.VmText, kVmUndefined);
    const StatsResult construction = calc_const(table, "ABCD", 0);
    EXPECT_EQ(construction.SmText, "=0,00 МПа");
    EXPECT_EQ(construction.VmText, kVmUndefined);
    // A mean of 0 from values that cancel: Sm is still shown.
    OpenTable mixed(groupRows("A", {-10, 10, -10, 10}));
    const StatsResult cancelled = calc_uch(StatsTable(mixed.table), 'A', 0, kFixedR);
    EXPECT_EQ(cancelled.VmText, kVmUndefined);
    EXPECT_EQ(cancelled.SmText, "=14,62 МПа"); // sqrt(400 / 3) / 0.79
}

TEST(StrengthStats, RAndStBoxes) {
    struct Case {
        const char* text;
        bool valid;
        const char* message;
    };
    // r: 0,69 lies just below the threshold as a double and is refused; there is no upper limit.
    const Case rCases[] = {{"0,69", false, "Вне диапазона (не менее 0.7) !"},
                           {"0,6900000000000001", true, ""},
                           {"0,691", true, ""},
                           {"0,7", true, ""},
                           {"5", true, ""},
                           {" 1e3 ", true, ""},
                           {"-1", false, "Вне диапазона (не менее 0.7) !"},
                           {"0.7", false, "Неверный формат данных!"},
                           {"", false, "Неверный формат данных!"},
                           {"abc", false, "Неверный формат данных!"},
                           {"1e999", false, "Неверный формат данных!"},
                           {"nan", false, "Неверный формат данных!"}};
    for (const Case& c : rCases) {
        const RCheck r = check_kp(true, QString::fromUtf8(c.text));
        EXPECT_EQ(r.valid, c.valid) << c.text;
        EXPECT_EQ(r.message, QString::fromUtf8(c.message)) << c.text;
    }
    // St typed: 0..100 inclusive.
    OpenTable t(groupRows("A", {10, 20, 30, 40}, 1, 150));
    const StatsTable table(t.table);
    const Case stCases[] = {{"100", true, ""},
                            {"0", true, ""},
                            {"1,5", true, ""},
                            {",5", true, ""},
                            {"100,01", false, "Вне диапазона (от 0 до 100 МПа) !"},
                            {"-1", false, "Вне диапазона (от 0 до 100 МПа) !"},
                            {"1.5", false, "Неверный формат данных!"},
                            {"1,5,0", false, "Неверный формат данных!"}};
    for (const Case& c : stCases) {
        const StCheck st = check_st(table, 1, true, "A", QString::fromUtf8(c.text));
        EXPECT_EQ(st.valid, c.valid) << c.text;
        EXPECT_EQ(st.message, QString::fromUtf8(c.message)) << c.text;
        EXPECT_EQ(st.boxText, QString::fromUtf8(c.text));
    }
    // Entry off on an individual tab: the table's S_T (150) is out of range; the message is
    // shown but the value is used, as the calculation is not stopped by it.
    const StCheck fromTable = check_st(table, 1, false, "A", "1");
    EXPECT_TRUE(fromTable.valid);
    EXPECT_EQ(fromTable.st, 150.0);
    EXPECT_EQ(fromTable.message, kStOutOfRange);
    EXPECT_EQ(fromTable.boxText, "150");
}

TEST(StrengthStats, ResultTextsHaveADecimalCommaWhateverTheLocale) {
    platform::testing::LocaleScope point(platform::testing::LocaleScope::point());
    EXPECT_EQ(smText(3.25), "=3,25 МПа");
    EXPECT_EQ(vmText(12.34), "=12,3%");
    EXPECT_EQ(smText(0.125), "=0,13 МПа"); // exactly half-way: up
    EXPECT_EQ(smText(2.675), "=2,67 МПа"); // the double lies below 2.675
    EXPECT_EQ(vmText(12.25), "=12,3%");
    EXPECT_EQ(vmText(0), "=0,0%");
    EXPECT_EQ(smText(1234.5), "=1234,50 МПа");
    EXPECT_EQ(commaText(2.5), "2,5");
    EXPECT_EQ(commaText(100), "100");
    EXPECT_EQ(parseCommaNumber("2,5"), 2.5);
}
