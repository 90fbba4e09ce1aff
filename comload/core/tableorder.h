#pragma once
// The order in which the open measurement table shows its rows: file order, or sorted by one
// field. The order belongs to the table, not to a tab: every tab, the reports and the statistics
// visit the rows in it. It lasts while the table stays open.

#include "platform/dbf/table.h"

#include <cstdint>
#include <vector>

namespace comload {

struct TableSort {
    int field = -1; // comload::column; -1 for file order
    bool descending = false;
    bool active() const { return field >= 0; }
    bool operator==(const TableSort&) const = default;
};

// Puts `rows` into the order of `sort`. Rows with equal keys keep their file order, empty values
// come first (ascending), numbers compare as numbers and DD.MM.YYYY dates by year, month and day.
void sortRows(const platform::dbf::Table& table, std::vector<std::int64_t>& rows,
              const TableSort& sort);

// The live rows of the table, in the order of `sort`.
std::vector<std::int64_t> orderedRows(const platform::dbf::Table& table, const TableSort& sort);

} // namespace comload
