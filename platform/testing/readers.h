#pragma once
// Independent readers of the files the programs write: poppler's tools for PDF, Debian's python3
// (its csv module, openpyxl, dbfread) for CSV, workbooks and dBase tables. Tests compare what these
// make of a file.

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace platform::testing {

// What the program printed on its standard output; a test failure when it fails.
QString runTool(const QString& program, const QStringList& arguments);

// The PDF's text in drawing order (pdftotext -raw), every run of white space one blank.
QString pdfText(const QString& path);

// The CSV as a spreadsheet program reads it: code page 1251, ";" between fields.
std::vector<QStringList> csvRows(const QString& path);

// The workbook's rows as openpyxl reads them, each cell "n:<number>" or "s:<text>", blank cells
// "", trailing blanks left out.
std::vector<QStringList> workbookRows(const QString& path);

// The workbook as LibreOffice Calc reads it: Calc opens it and saves it again as .xlsx, and
// workbookRows reads that copy, so each number is the value Calc took from the file.
std::vector<QStringList> workbookRowsByLibreOffice(const QString& path);

// The numbers of a .xlsx's own XML that are no number outside a locale with a decimal point (cell
// values, column widths, row heights, font sizes: "44,6"), a line "part: text" each; empty when
// none is.
std::string workbookNumbersWithComma(const QString& path);

// The dBase table as python3-dbfread reads it (code page from the language byte): the field names,
// then one row per record, each value as Python prints it ("25.3", "4"), None as "". `deleted`
// lists the records marked deleted instead of the live ones.
std::vector<QStringList> dbfRows(const QString& path, bool deleted = false);

// The first worksheet of an Excel 97–2003 workbook (.xls) as python3-xlrd reads it, and as
// libfreexl (a C reader) reads it; cells as workbookRows writes them (a whole number without
// decimals), blank cells "", trailing blanks left out.
std::vector<QStringList> xlsRowsByXlrd(const QString& path);
std::vector<QStringList> xlsRowsByFreexl(const QString& path);

// True when the non-empty texts of every line appear in `text` in their order (white space
// folded); a test failure names the first one missing.
bool containsInOrder(const QString& text, const std::vector<QStringList>& lines);

} // namespace platform::testing
