#pragma once
// The widths the columns of a workbook's sheet take from a report, line by line as its pages
// are written: those of the data lines where the report has any, else those of every line.

#include "platform/report/preparedreport.h"

#include <algorithm>
#include <vector>

namespace platform::report {

class SheetColumnWidths {
public:
    void add(const PreparedReport& report, const PreparedLine& line) {
        widen(all_, line);
        if (report.bandOf(line).kind == BandKind::MasterData) {
            widen(data_, line);
            hasData_ = true;
        }
    }
    const std::vector<double>& widths() const { return hasData_ ? data_ : all_; }

private:
    static void widen(std::vector<double>& widths, const PreparedLine& line) {
        widths.resize(std::max(widths.size(), line.cells.size()));
        for (std::size_t i = 0; i < line.cells.size(); ++i)
            widths[i] = std::max(widths[i], line.cells[i].rect.width());
    }
    std::vector<double> data_; // of the columns in the data lines
    std::vector<double> all_;  // in every line
    bool hasData_ = false;
};

} // namespace platform::report
