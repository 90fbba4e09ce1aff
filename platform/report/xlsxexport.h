#pragma once
// Spreadsheet export of a prepared report: an Excel workbook (.xlsx, written by libxlsxwriter)
// with one worksheet, one row per report line that has cells and one cell per report cell, left
// to right. A cell whose text is a plain number in the locale's notation ("35,2", "0,90", "12")
// is written as a number, shown with as many decimals as its text has; every other cell as text.
// Bold fonts, frames and horizontal alignment of the cells are kept, and a page break is set
// where each report page after the first begins. The rows are written page by page as the report
// makes them (the library's constant-memory mode, texts in their cells rather than in a shared
// table), so a long report takes no more memory than a short one.

#include "platform/report/preparedreport.h"
#include "platform/report/reportexport.h"

#include <QString>
#include <optional>

namespace platform::report {

struct XlsxOptions {
    QString sheetName = QStringLiteral("Лист1"); // at most 31 characters, none of []:*?/
    QString title;                               // document properties
    QString author;
};

// The number a report cell's text stands for: an optional minus, digits without leading zeros
// (a single 0 before the separator is fine), optionally the locale's decimal separator and more
// digits; at most 15 digits in all. None for any other text (dates, codes, " - ", "1e5", "007").
std::optional<double> cellNumber(const QString& text);
// The same with the separator given (a workbook asks for every cell, in one locale).
std::optional<double> cellNumber(QStringView text, QStringView separator);

// A cell's text as both workbooks hold it, so that every reader shows the same: control
// characters other than tab and line feed (which no XML 1.0 document may contain) become blanks,
// and a soft hyphen, which only marks where a printed line may break, is left out.
QString sheetText(const QString& text);

WriteOutcome writeXlsx(const QString& path, const PreparedReport& report,
                       const XlsxOptions& options);

} // namespace platform::report
