/*
 * Computes the strength statistics behind the tabs of the main window. It maps each tab to its
 * MODE filter and generation, wraps a table as an ordered list of live rows, and decides which
 * GROUP letters a tab offers. It reads and writes numbers with a decimal comma, checks the r and
 * St boxes, and turns a group or a list of groups into Sm and Vm texts. StatsTable keeps a
 * reference to the table, so the table must outlive it. The offering, checking and calculation
 * functions only read through it.
 */
#include "comload/core/strengthstats.h"

#include "comload/core/generations.h"
#include "comload/core/measurementtable.h"
#include "comload/core/vocabulary.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace comload {

// On a build where long double is no wider than double, compilation stops here instead of
// comparing and rounding silently in double.
static_assert(sizeof(long double) > sizeof(double),
              "the r threshold and the half-way rounding need extended precision");

// A tab that belongs to no generation gives 0, the same as a basic tab.
int tabMode(int tab) {
    const Generation* generation = generationOfTab(tab);
    return generation && tab == generation->individualTab ? 1 : 0;
}

int tabGeneration(int tab) {
    const Generation* generation = generationOfTab(tab);
    return generation ? generation->rowType : 0;
}

QString tabFilter(int tab) {
    return QStringLiteral("MODE=%1").arg(tabMode(tab));
}

std::vector<int> shownTabs(const platform::dbf::Table& table) {
    std::optional<double> type;
    // The loop condition only checks whether a TYPE was found, so live rows with a blank TYPE are
    // passed over until one has a value.
    for (std::int64_t row = 0; row < table.rowCount() && !type; ++row) {
        if (!table.isDeleted(row))
            type = table.number(row, column::TYPE);
    }
    std::vector<int> tabs;
    const auto shown = std::find_if(generations().begin(), generations().end(),
                                    [&type](const Generation& g) { return type == g.rowType; });
    // A TYPE that matches no generation shows no tabs, just like an empty table.
    if (!type || shown == generations().end())
        return tabs;
    // The basic tab comes first. The break keeps each tab to at most one entry, and a blank MODE
    // never equals the tab's mode.
    for (const int tab : {shown->basicTab, shown->individualTab}) {
        for (std::int64_t row = 0; row < table.rowCount(); ++row) {
            if (!table.isDeleted(row) && table.number(row, column::MODE) == tabMode(tab)) {
                tabs.push_back(tab);
                break;
            }
        }
    }
    return tabs;
}

// An empty order means file order. Rows in a given order that are out of range or deleted are
// dropped, while duplicates are kept and would be visited twice.
StatsTable::StatsTable(const platform::dbf::Table& table, std::vector<std::int64_t> order)
    : table_(table) {
    if (order.empty())
        for (std::int64_t row = 0; row < table.rowCount(); ++row)
            order.push_back(row);
    for (std::int64_t row : order)
        if (row >= 0 && row < table.rowCount() && !table.isDeleted(row))
            rows_.push_back(row);
}

QString StatsTable::text(std::int64_t row, int field) const {
    return table_.text(row, field);
}

// A blank field reads 0, so a blank R lowers a group's mean instead of being skipped.
double StatsTable::R(std::int64_t row) const {
    return table_.number(row, column::R).value_or(0);
}
double StatsTable::S_T(std::int64_t row) const {
    return table_.number(row, column::S_T).value_or(0);
}
QString StatsTable::ARTICLE(std::int64_t row) const {
    return text(row, column::ARTICLE);
}
int StatsTable::MODE(std::int64_t row) const {
    return static_cast<int>(table_.number(row, column::MODE).value_or(0));
}
int StatsTable::TYPE(std::int64_t row) const {
    return static_cast<int>(table_.number(row, column::TYPE).value_or(0));
}

// A blank MODE matches no mode here, unlike MODE(), which reads it as 0.
static bool rowHasMode(const platform::dbf::Table& table, std::int64_t row, int mode) {
    const std::optional<double> value = table.number(row, column::MODE);
    return value && *value == mode;
}

std::optional<std::int64_t> StatsTable::locate(QChar letter, int mode) const {
    for (std::int64_t row : rows_)
        if (text(row, column::GROUP) == letter && rowHasMode(table_, row, mode))
            return row;
    return std::nullopt;
}

std::optional<std::int64_t> StatsTable::firstRow(int mode) const {
    for (std::int64_t row : rows_)
        if (rowHasMode(table_, row, mode))
            return row;
    return std::nullopt;
}

std::vector<std::int64_t> StatsTable::group(QChar letter) const {
    std::vector<std::int64_t> rows;
    for (std::int64_t row : rows_)
        if (text(row, column::GROUP) == letter)
            rows.push_back(row);
    return rows;
}

// The letter only has to appear under the tab's filter; size and ARTICLE are then checked over the
// whole group, whatever its MODE. For example, a group B of 5 rows with ARTICLE "12" on four and
// "13" on one ends the scan, and failedLetter is B.
OfferedLetters offeredLetters(const StatsTable& table, int tabMode) {
    OfferedLetters offered;
    for (char c = 'A'; c <= 'Z'; ++c) {
        const QChar letter = QLatin1Char(c);
        if (!table.locate(letter, tabMode))
            continue;
        const std::vector<std::int64_t> rows = table.group(letter);
        // A group of 3 rows or fewer is skipped silently and never reaches the ARTICLE comparison.
        if (static_cast<int>(rows.size()) < kMinGroupRows)
            continue;
        const QString reference = table.ARTICLE(rows.front());
        for (std::int64_t row : rows) {
            if (table.ARTICLE(row) != reference) {
                offered.error =
                    kDifferentDependencies + QLatin1Char('\n') + mixedGroupText(table, letter);
                offered.failedLetter = letter;
                return offered;
            }
        }
        offered.letters.append(letter);
    }
    return offered;
}

QString mixedGroupText(const StatsTable& table, QChar letter) {
    // ARTICLE holds the dependency number on an individual row and the product on a basic one.
    struct Value {
        QString text;
        std::size_t rows = 0;
    };
    // Distinct texts are kept in the order they are first seen, each with its row count.
    std::vector<Value> values;
    for (std::int64_t row : table.group(letter)) {
        const QString article = table.ARTICLE(row).trimmed();
        QString text;
        if (table.MODE(row) == 1)
            text = article.isEmpty() ? QStringLiteral("зависимость не указана")
                                     : QStringLiteral("зависимость №") + article;
        else
            text = article.isEmpty() ? QStringLiteral("изделие не указано")
                                     : QStringLiteral("изделие «%1»").arg(article);
        const auto found = std::find_if(values.begin(), values.end(),
                                        [&text](const Value& v) { return v.text == text; });
        if (found == values.end())
            values.push_back({text, 1});
        else
            ++found->rows;
    }
    // With 7 distinct values, 5 are named and the list ends with "и еще 2 значения".
    constexpr std::size_t kNamed = 5; // the rest are counted
    QStringList named;
    for (std::size_t i = 0; i < values.size() && i < kNamed; ++i)
        named << values[i].text + QStringLiteral(" — ") +
                     vocabulary::counted(values[i].rows, "измерение", "измерения", "измерений");
    if (values.size() > kNamed)
        named << QStringLiteral("и еще %1")
                     .arg(vocabulary::counted(values.size() - kNamed, "значение", "значения",
                                              "значений"));
    return QStringLiteral("Буква %1 в столбце «Участок (Конструкция)» стоит у измерений: %2. Для "
                          "расчета у измерений одной буквы должна быть одна зависимость (одно "
                          "изделие).")
        .arg(letter)
        .arg(named.join(QStringLiteral(", ")));
}

std::optional<double> parseCommaNumber(const QString& text) {
    // Only a comma is accepted as the decimal mark, so "1.5" is refused. The forms ",5" and "5,"
    // both pass.
    static const QRegularExpression kNumber(
        QStringLiteral(R"(^\s*[+-]?(\d+(,\d*)?|,\d+)([eE][+-]?\d+)?\s*$)"));
    if (!kNumber.match(text).hasMatch())
        return std::nullopt;
    QString cText = text.trimmed();
    // After the pattern has matched, the comma becomes a point so the C locale reads the text the
    // same way on every system.
    cText.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(cText, &ok);
    // An exponent that overflows, such as "1e400", is refused rather than returned as infinity.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString commaText(double value) {
    if (value == 0)
        return QStringLiteral("0");
    // For example, 2.5 gives "2.500000000". The trailing zeros are stripped, then the point,
    // giving "2,5".
    QString text = QString::number(value, 'f', 9); // a table number has at most 9 decimals
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text.replace(QLatin1Char('.'), QLatin1Char(','));
}

QString formatComma(double value, int width, int decimals) {
    // printf rounds the exact binary value, which sends an exact half-way case (0.125) to the
    // even digit; a reader of the result expects it rounded up, as the original format did. The
    // value times 10^decimals is exact in extended precision for the few decimals used here.
    long double scaled = static_cast<long double>(value) * std::pow(10.0L, decimals);
    const long double whole = std::floor(std::fabs(scaled));
    // Only a scaled value whose fraction is exactly one half is changed. Take 0.125 with 2
    // decimals: it scales to 12.5, becomes 13, and 0.13 is printed as "0,13". For -0.125 the
    // result is -0.13. Every other value goes to printf unchanged.
    if (std::isfinite(scaled) && std::fabs(scaled) - whole == 0.5L) {
        scaled = std::copysign(whole + 1, scaled);
        value = static_cast<double>(scaled / std::pow(10.0L, decimals));
    }
    return QString::asprintf("%*.*f", width, decimals, value)
        .replace(QLatin1Char('.'), QLatin1Char(','));
}

RCheck check_kp(bool manual, const QString& rBox) {
    // Without manual entry the box is never read, so even a malformed box gives r = 0.7.
    if (!manual)
        return {true, kFixedR, {}};
    const std::optional<double> r = parseCommaNumber(rBox);
    if (!r)
        return {false, 0, kBadNumber};
    // The threshold is 0.69 in extended precision: the double nearest 0,69 lies below it.
    if (static_cast<long double>(*r) < 0.69L)
        return {false, *r, kROutOfRange};
    return {true, *r, {}};
}

QString stBoxAfterCheck(const StatsTable& table, int tabMode, const QString& checkedLetters,
                        const QString& stBox) {
    QString text = stBox;
    // Each checked letter overwrites the text in turn. With "AC", where C has no row under the
    // filter, the box keeps A's S_T.
    for (QChar letter : checkedLetters)
        if (const std::optional<std::int64_t> row = table.locate(letter, tabMode))
            text = commaText(table.S_T(*row));
    return text;
}

StCheck check_st(const StatsTable& table, int tabMode, bool manual, const QString& checkedLetters,
                 const QString& stBox) {
    StCheck check;
    check.boxText = stBox;
    if (!manual) {
        if (tabMode == 0) {
            check.valid = true;
            check.st = 0;
            return check;
        }
        // Valid is set before parsing here. A bad number or an St outside 0…100 therefore still
        // returns valid, with a message. In the first case st is empty, and in the second it holds
        // the out-of-range value.
        check.boxText = stBoxAfterCheck(table, tabMode, checkedLetters, stBox);
        check.valid = true; // a message below does not stop the calculation
    }
    const std::optional<double> st = parseCommaNumber(check.boxText);
    if (!st) {
        check.message = kBadNumber;
        return check;
    }
    check.st = st;
    // Both limits are inclusive, so 0 and 100 are accepted.
    if (*st < 0 || *st > kMaxSt) {
        check.message = kStOutOfRange;
        return check;
    }
    check.valid = true;
    return check;
}

QString smText(double Sm) {
    return QLatin1Char('=') + formatComma(Sm, 4, 2) + QStringLiteral(" МПа");
}

QString vmText(std::optional<double> Vm) {
    if (!Vm)
        return kVmUndefined;
    return QLatin1Char('=') + formatComma(*Vm, 3, 1) + QLatin1Char('%');
}

// The mean strength is 0 when Vm cannot be computed: no Vm rather than inf or nan.
static StatsResult result(double Sm, std::optional<double> Vm) {
    StatsResult result;
    result.Sm = Sm;
    // An infinite or NaN Vm is dropped as well, so VmText shows kVmUndefined.
    if (Vm && std::isfinite(*Vm))
        result.Vm = Vm;
    result.SmText = smText(Sm);
    result.VmText = vmText(result.Vm);
    return result;
}

// A failed result keeps Sm at 0 and leaves both texts empty.
static StatsResult failed(const QString& error) {
    StatsResult result;
    result.error = error;
    return result;
}

// Both callers make sure the group is non-empty; an empty one would divide 0 by 0.
static double meanR(const StatsTable& table, const std::vector<std::int64_t>& rows) {
    double sum = 0;
    for (std::int64_t row : rows)
        sum += table.R(row);
    return sum / static_cast<double>(rows.size());
}

// Example: R values 10, 12 and 14 with St = 1 and r = 0.7 give Rmean = 12 and Q = 8. Then s =
// √(8/2) + 1/2 = 2.5, Sm = 2.5 / 0.79 ≈ 3.165 and Vm ≈ 26.4.
StatsResult calc_uch(const StatsTable& table, QChar letter, double St, double r) {
    const std::vector<std::int64_t> rows = table.group(letter);
    const auto N = static_cast<double>(rows.size());
    if (rows.size() < 2)
        return failed(QStringLiteral("Участок %1: меньше двух измерений").arg(letter));
    const double Rmean = meanR(table, rows);
    double Q = 0;
    for (std::int64_t row : rows)
        Q += (table.R(row) - Rmean) * (table.R(row) - Rmean);
    const double s = std::sqrt(Q / (N - 1)) + St / (N - 1);
    const double Sm = s / (0.7 * r + 0.3);
    return result(Sm, Rmean != 0 ? std::optional(Sm / Rmean * 100) : std::nullopt);
}

// Letters are taken as given, so a letter listed twice counts as two groups. Example: groups with
// means 10, 12 and 14, St = 2, and a last group of 5 rows give Rm = 12 and D = 8. Then Sm = √(8/2
// + 4/5) ≈ 2.191 and Vm ≈ 18.3.
StatsResult calc_const(const StatsTable& table, const QString& letters, double St) {
    const auto n = static_cast<double>(letters.size());
    if (letters.size() < 2)
        return failed(QStringLiteral("Конструкция: меньше двух участков"));
    double sum = 0;
    for (QChar letter : letters) {
        const std::vector<std::int64_t> rows = table.group(letter);
        // Checking for empty groups in this first pass keeps meanR and Nlast in the second pass
        // away from a division by zero.
        if (rows.empty())
            return failed(QStringLiteral("Участок %1: нет измерений").arg(letter));
        sum += meanR(table, rows);
    }
    const double Rm = sum / n;
    double D = 0;
    double Nlast = 0;
    for (QChar letter : letters) {
        const std::vector<std::int64_t> rows = table.group(letter);
        // Only the row count of the last letter in the string survives the loop and scales St².
        Nlast = static_cast<double>(rows.size());
        const double Ri = meanR(table, rows);
        D += (Ri - Rm) * (Ri - Rm);
    }
    const double Sm = std::sqrt(D / (n - 1) + St * St / Nlast);
    return result(Sm, Rm != 0 ? std::optional(Sm * 100 / Rm) : std::nullopt);
}

} // namespace comload
