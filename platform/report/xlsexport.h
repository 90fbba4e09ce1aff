#pragma once
// Spreadsheet export of a prepared report as an Excel 97–2003 workbook (.xls: BIFF8 records in a
// compound file), written by our own code. One worksheet, one row per report line that has cells.
// The columns are the cells of the data band; a cell of another band (title, footer) goes into
// the column where it begins, merged across the columns it covers (without data, or when a line
// does not fit that grid, its cells go into one column each, left to right, as in the .xlsx
// export). A cell whose text is a plain number in the locale's notation is written as a number
// shown with as many decimals as its text has ("0", "0.0", "0.00"); every other cell as text.
// Fonts (bold headers), frames, alignment, row heights and column widths follow the report, and
// a page break is set where each report page after the first begins.

#include "platform/report/preparedreport.h"
#include "platform/report/reportexport.h"

#include <QString>

namespace platform::report {

struct XlsOptions {
    QString sheetName = QStringLiteral("Лист1"); // at most 31 characters, none of []:*?/\ .
};

// What one worksheet of the format holds; a report that needs more cannot be written.
inline constexpr int kXlsMostRows = 65536;
inline constexpr int kXlsMostColumns = 256;
inline constexpr int kXlsMostTextLength = 32767; // characters of one cell's text

// Two passes over the report, page by page: the first learns what the workbook's globals hold
// (the formats, every distinct text) and how long the rows are, the second writes the file as the
// rows come. No row is kept: memory grows with the distinct texts, not with the rows.
WriteOutcome writeXls(const QString& path, const PreparedReport& report,
                      const XlsOptions& options = {});

} // namespace platform::report
