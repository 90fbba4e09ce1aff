/*
 * Orders the row numbers of the measurement table for display: orderedRows gathers the rows not
 * marked deleted, and sortRows arranges them by one field. sortRows first puts the rows in file
 * order, computes one key per row (a number, a date turned into a YYYYMMDD integer, or text), then
 * stable-sorts the keys, so equal keys stay in file order in either direction.
 */
#include "comload/core/tableorder.h"

#include "comload/core/measurementtable.h"

#include <QString>
#include <algorithm>
#include <optional>

namespace comload {

namespace {

// A DD.MM.YYYY date as YYYYMMDD; empty for blanks or other text. Read digit by digit: a sort
// reads one per row.
std::optional<int> dateKey(const QString& text) {
    // Only the exact DD.MM.YYYY shape is accepted; any other length or separator leaves the key
    // empty.
    if (text.size() != 10 || text[2] != u'.' || text[5] != u'.')
        return std::nullopt;
    int digits[8];
    int n = 0;
    for (int i : {0, 1, 3, 4, 6, 7, 8, 9}) {
        if (!text[i].isDigit())
            return std::nullopt;
        digits[n++] = text[i].digitValue();
    }
    const int day = digits[0] * 10 + digits[1];
    const int month = digits[2] * 10 + digits[3];
    const int year = digits[4] * 1000 + digits[5] * 100 + digits[6] * 10 + digits[7];
    // Year times 10000, plus month times 100, plus day makes integer order the same as calendar
    // order.
    return year * 10000 + month * 100 + day;
}

} // namespace

void sortRows(const platform::dbf::Table& table, std::vector<std::int64_t>& rows,
              const TableSort& sort) {
    std::sort(rows.begin(), rows.end()); // file order, the base of a stable sort
    // With no sort, a closed table or a field beyond the table's fields, the rows stay in file
    // order.
    if (!sort.active() || !table.isOpen() || sort.field >= static_cast<int>(table.fields().size()))
        return;
    const int field = sort.field;
    // The date column sorts numerically through dateKey even though its field is not Numeric.
    const bool byNumber =
        table.fields()[static_cast<std::size_t>(field)].type == platform::dbf::FieldType::Numeric ||
        field == column::DATE;
    // Keys computed once per row; an empty value is the smallest key.
    struct Keyed {
        std::optional<double> number;
        QString text;
        std::int64_t row;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(rows.size());
    for (std::int64_t row : rows) {
        // Each key starts empty; only the member used by the comparison is filled.
        Keyed k{{}, {}, row};
        if (field == column::DATE) {
            if (const auto key = dateKey(table.text(row, field)))
                k.number = *key;
        } else if (byNumber) {
            k.number = table.number(row, field);
        } else {
            k.text = table.text(row, field);
        }
        keyed.push_back(std::move(k));
    }
    // Rows without a key sort first when ascending; text keys compare by QString's code-unit
    // order.
    const auto less = [byNumber](const Keyed& a, const Keyed& b) {
        return byNumber ? a.number < b.number // std::optional: empty before any value
                        : a.text < b.text;
    };
    // Descending swaps the arguments instead of negating, so equal keys still compare as not less
    // and keep file order; empty keys then come last.
    if (sort.descending)
        std::stable_sort(keyed.begin(), keyed.end(),
                         [&less](const Keyed& a, const Keyed& b) { return less(b, a); });
    else
        std::stable_sort(keyed.begin(), keyed.end(), less);
    // keyed has one entry per row, so the sorted row numbers overwrite rows in place.
    for (std::size_t i = 0; i < keyed.size(); ++i)
        rows[i] = keyed[i].row;
}

std::vector<std::int64_t> orderedRows(const platform::dbf::Table& table, const TableSort& sort) {
    std::vector<std::int64_t> rows;
    for (std::int64_t row = 0; row < table.rowCount(); ++row) {
        if (!table.isDeleted(row))
            rows.push_back(row);
    }
    sortRows(table, rows, sort);
    return rows;
}

} // namespace comload
