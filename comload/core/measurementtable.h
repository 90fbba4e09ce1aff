#pragma once
// The measurement table: one dBase IV table per file, 33 fields from N to V_135, a record of 547
// bytes. MODE 0 marks a basic-method row, 1 an individual-dependency row; TYPE 1, 2, 3 the
// generation ЗОРБЕЛ.01, .02, .03 that measured it.

#include "platform/dbf/table.h"

#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace comload {

// Field positions in the table, in schema order.
namespace column {
enum : int {
    N,
    DATE,
    TIME,
    R,
    DIR,
    K_C,
    ARTICLE,
    MATERIAL,
    AGE,
    COND,
    M1,
    M15 = M1 + 14,
    COUNT,
    MODE,
    COMMENT,
    S_T,
    GROUP,
    B_135,
    TYPE,
    V_135,
    Count
};
} // namespace column

constexpr int kImpactFields = 15;
constexpr int kMeasurementRecordLength = 547;

// The table's field list, in order.
const std::vector<platform::dbf::Field>& measurementFields();

// True when an open table has exactly the measurement fields (names, types, widths, decimals).
bool hasMeasurementSchema(const platform::dbf::Table& table);

// One row as the decoders fill it; an empty optional or text leaves the field blank.
struct MeasurementRow {
    double N = 0;
    QString DATE, TIME;
    std::optional<double> R;
    QString DIR;
    std::optional<double> K_C;
    QString ARTICLE, MATERIAL, AGE, COND;
    std::array<std::optional<double>, kImpactFields> M;
    std::optional<double> COUNT;
    double MODE = 0;
    QString COMMENT;
    std::optional<double> S_T;
    QString GROUP, B_135;
    double TYPE = 0;
    std::optional<double> V_135;
};

platform::dbf::Row toTableRow(const MeasurementRow& row);

// The letter GROUP stores for a typed character: a Latin letter in either case as its capital, and
// the Cyrillic letters that look like Latin ones (А В С Е Н К М О Р Т Х, either case) as their
// Latin twins, since a Russian keyboard layout types those. None for any other character.
std::optional<QChar> groupLetter(QChar typed);

// The newest stored row's date and time ("DD.MM.YYYYHH:MM:SS"): the last live row of the file whose
// MODE is `mode` (any mode when empty); "00.00.000000:00:00" when there is none.
QString newestStoredStamp(const platform::dbf::Table& table, std::optional<int> mode);
inline const QString kNoStoredStamp = QStringLiteral("00.00.000000:00:00");

} // namespace comload
