#pragma once
// Measurement tables for the statistics tests: rows with a letter, a strength, a mode and what
// the calculation reads (ARTICLE, S_T), written with the table layer.

#include "comload/core/measurementtable.h"

#include <QString>
#include <vector>

namespace comload::testing {

struct StatsRow {
    QString group;
    double R = 0;
    int mode = 0; // 0 basic, 1 individual
    QString article = QStringLiteral("Стена");
    double S_T = 0;
    int type = 3;
};

// Rows of one letter, one mode, the given strengths.
inline std::vector<StatsRow> groupRows(const QString& letter, std::vector<double> strengths,
                                       int mode = 0, double S_T = 0,
                                       const QString& article = QStringLiteral("Стена")) {
    std::vector<StatsRow> rows;
    for (double R : strengths)
        rows.push_back({letter, R, mode, article, S_T});
    return rows;
}

inline bool writeStatsTable(const QString& path, const std::vector<StatsRow>& rows) {
    std::vector<platform::dbf::Row> tableRows;
    int n = 0;
    for (const StatsRow& r : rows) {
        MeasurementRow row;
        row.N = ++n;
        row.R = r.R;
        row.ARTICLE = r.article;
        row.MODE = r.mode;
        row.S_T = r.S_T;
        row.GROUP = r.group;
        row.TYPE = r.type;
        tableRows.push_back(toTableRow(row));
    }
    return platform::dbf::Table::create(path, measurementFields(), tableRows).ok();
}

// The worked example of a section on a basic tab: A = 10, 20, 30, 40 MPa gives Rmean 25,
// Q = 225 + 25 + 25 + 225 = 500, s = sqrt(500 / 3) = 12.910, Sm = 12.910 / 0.79 = 16.342
// ("=16,34 МПа"), Vm = 16.342 / 25 * 100 = 65.37 ("=65,4%").
//
// A construction on an individual tab, worked by hand: four groups in list order
//   A 18, 19, 21, 22        Ri 20   (first row S_T 1)
//   B 22, 23, 25, 26        Ri 24   (first row S_T 1,5)
//   C 26, 27, 29, 30        Ri 28   (first row S_T 2)
//   D 30, 31, 32, 33, 34    Ri 32   (first row S_T 3; Nlast = 5)
// Rm = 104 / 4 = 26; D = 36 + 4 + 4 + 36 = 80; St = 3, the S_T of D's first individual row;
// Sm = sqrt(80 / 3 + 9 / 5) = sqrt(26.6667 + 1.8) = sqrt(28.4667) = 5.3354 ("=5,34 МПа");
// Vm = 5.3354 * 100 / 26 = 20.521 ("=20,5%").
// With the row count of the first group instead of the last (4), Sm would be sqrt(28.9167) =
// 5.3774 ("=5,38 МПа"); with St squared away (0) sqrt(26.6667) = 5.1640 ("=5,16 МПа").
inline std::vector<StatsRow> constructionRows() {
    std::vector<StatsRow> rows;
    // A basic row of D ahead of the individual ones: its S_T (7) must not be the one taken.
    rows.push_back({QStringLiteral("D"), 32, 0, QStringLiteral("1"), 7});
    const auto add = [&rows](const QString& letter, std::vector<double> strengths, double S_T) {
        bool first = true;
        for (double R : strengths) {
            rows.push_back({letter, R, 1, QStringLiteral("1"), first ? S_T : 9});
            first = false;
        }
    };
    add(QStringLiteral("A"), {18, 19, 21, 22}, 1);
    add(QStringLiteral("B"), {22, 23, 25, 26}, 1.5);
    add(QStringLiteral("C"), {26, 27, 29, 30}, 2);
    add(QStringLiteral("D"), {31, 30, 33, 34}, 3);
    // A group of 3 rows and one of 4 with another dependency kept apart by their letters.
    add(QStringLiteral("E"), {10, 11, 12}, 0.5);
    return rows;
}

} // namespace comload::testing
