#pragma once
// Sm (standard deviation, MPa) and Vm (coefficient of variation, %) of concrete strength over a
// test section ("Участок") or over the sections of one construction ("Конструкция").
//
// A group is every live row of the whole table whose GROUP holds one letter, whatever its MODE;
// the tab's MODE only decides which letters are offered. With R the mean strength of a row:
//
//   section, one group of N rows:
//     Rmean = sum R / N,  Q = sum (R - Rmean)^2
//     s  = sqrt(Q / (N - 1)) + St / (N - 1)        St divided by N - 1: not squared, not rooted
//     Sm = s / (0.7 r + 0.3)                       r fixed at 0.7 (divisor 0.79) unless typed
//     Vm = Sm / Rmean * 100
//   construction, n >= 4 groups in list order, Ri the mean R of group i:
//     Rm = sum Ri / n,  D = sum (Ri - Rm)^2
//     Sm = sqrt(D / (n - 1) + St^2 / Nlast)        Nlast: row count of the last group in order
//     Vm = Sm * 100 / Rm
//
// A mean strength of 0 leaves Vm undefined: the result says so instead of showing inf or nan.
// Results are written "=" + "%4.2f" + " МПа" and "=" + "%3.1f" + "%" with a decimal comma,
// whatever the locale, as the input boxes are read.

#include "platform/dbf/table.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace comload {

inline const QString kStatsCaption = QStringLiteral("Дополнение");
inline const QString kDifferentDependencies =
    QStringLiteral("Измерения проведены с разными индивидуальными зависимостями");
inline const QString kBadNumber = QStringLiteral("Неверный формат данных!");
inline const QString kStOutOfRange = QStringLiteral("Вне диапазона (от 0 до 100 МПа) !");
inline const QString kROutOfRange = QStringLiteral("Вне диапазона (не менее 0.7) !");
// Shown in place of Vm when the mean strength is 0.
inline const QString kVmUndefined = QStringLiteral("не вычисляется: Rср = 0");

constexpr int kMinGroupRows = 4;          // a group of 3 rows or fewer is not offered
constexpr int kMinConstructionGroups = 4; // "Расчитать" needs 4 sections of a construction
constexpr double kFixedR = 0.7;           // r when it is not typed
constexpr double kMaxSt = 100;            // MPa

enum class StatsMode { Section, Construction };

// Tabs 1..6 of the main window: the MODE their filter shows ("MODE=0" on 1, 3, 5; "MODE=1" on
// 2, 4, 6) and the generation (TYPE) of their rows (3, 3, 1, 1, 2, 2).
int tabMode(int tab);
int tabGeneration(int tab);
QString tabFilter(int tab);
// The tabs the main window shows for a table: the pair of the first live row's generation, each
// one when it has rows. Empty for a table without rows.
std::vector<int> shownTabs(const platform::dbf::Table& table);

// The live rows of the measurement table in the order the main table visits them (file order
// unless the caller gives its sort order), with the reads the statistics need.
class StatsTable {
public:
    explicit StatsTable(const platform::dbf::Table& table, std::vector<std::int64_t> order = {});

    // The first row in order with GROUP = letter (exact, case-sensitive) and the given MODE,
    // i.e. located under a tab's filter.
    std::optional<std::int64_t> locate(QChar letter, int mode) const;
    // The first row in order under a tab's filter.
    std::optional<std::int64_t> firstRow(int mode) const;
    // Every row with GROUP = letter, whatever its MODE, in order.
    std::vector<std::int64_t> group(QChar letter) const;
    // Whether any live row of the table has this MODE (the tab is shown).
    bool hasMode(int mode) const { return firstRow(mode).has_value(); }

    double R(std::int64_t row) const;   // a blank R reads 0
    double S_T(std::int64_t row) const; // a blank S_T reads 0
    QString ARTICLE(std::int64_t row) const;
    int MODE(std::int64_t row) const; // 0 for a blank field
    int TYPE(std::int64_t row) const; // 0 for a blank field
    const std::vector<std::int64_t>& rows() const { return rows_; }

private:
    QString text(std::int64_t row, int field) const;
    const platform::dbf::Table& table_;
    std::vector<std::int64_t> rows_;
};

// The letters offered on a tab: "A".."Z" in order, each with a row under the tab's filter and a
// group of more than 3 rows. A group of more than 3 rows whose ARTICLE texts differ ends the scan
// with kDifferentDependencies (the letters found before it are still listed), followed by a line
// that names the letter and the dependencies (or products) it mixes, with their counts.
struct OfferedLetters {
    QString letters;
    QString error;
    QChar failedLetter;
};
// The line after kDifferentDependencies: what the rows of a letter's group hold in ARTICLE.
QString mixedGroupText(const StatsTable& table, QChar letter);
OfferedLetters offeredLetters(const StatsTable& table, int tabMode);

// A number as the boxes hold it: decimal comma only (no point), optional sign and exponent,
// blanks around it allowed; empty for anything else, also for a value out of double's range.
std::optional<double> parseCommaNumber(const QString& text);
// The shortest decimal text of a table value with a decimal comma (2.5 gives "2,5", 3 gives "3").
QString commaText(double value);
// printf's "%W.Df" with a decimal comma; a value exactly half-way rounds away from zero.
QString formatComma(double value, int width, int decimals);

// check_kp: r from the r box when entry is manual, else 0.7. r below 0.69 is refused; the
// comparison is made in extended precision, so a typed 0,69 (whose double lies just below 0.69)
// is refused and 0,691 accepted. There is no upper limit.
struct RCheck {
    bool valid = false;
    double r = 0;
    QString message; // shown when not valid
};
RCheck check_kp(bool manual, const QString& rBox);

// check_st. Manual entry off: on a basic tab (filter "MODE=0") St is 0 and the box is not read;
// on an individual tab the box gets the S_T of the first row (under the tab's filter) of the last
// checked letter, the value is taken as valid, and a message about it is shown without stopping
// the calculation. Manual entry on: the box must hold a number from 0 to 100.
struct StCheck {
    bool valid = false;
    std::optional<double> st; // the St now in use; empty: the previous one stays
    QString message;          // shown when set, valid or not
    QString boxText;          // the box's text afterwards
};
StCheck check_st(const StatsTable& table, int tabMode, bool manual, const QString& checkedLetters,
                 const QString& stBox);

// The Sт box's text after a check-mark change: the S_T of the first row (under the tab's filter)
// of the last checked letter; unchanged without a checked letter.
QString stBoxAfterCheck(const StatsTable& table, int tabMode, const QString& checkedLetters,
                        const QString& stBox);

struct StatsResult {
    QString error; // a calculation that cannot be made (a group too small); empty otherwise
    double Sm = 0;
    std::optional<double> Vm; // empty when the mean strength is 0
    QString SmText;           // "=16,34 МПа"
    QString VmText;           // "=65,4%", or kVmUndefined
    bool ok() const { return error.isEmpty(); }
};
StatsResult calc_uch(const StatsTable& table, QChar letter, double St, double r);
StatsResult calc_const(const StatsTable& table, const QString& letters, double St);

QString smText(double Sm);
QString vmText(std::optional<double> Vm);

} // namespace comload
