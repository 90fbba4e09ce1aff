#pragma once
// The six table reports of the main window, one per tab (frReport2 for tab 1, frReport1 for tab 2,
// frReport3 … frReport6 for tabs 3 … 6): landscape A4, the title band with the instrument's name
// and the archive's title, the column header on every page, one data line per row the tab shows
// (in its order) and "Стр. [PAGE#] из [TOTALPAGES]" at the foot of every page. A data cell names
// its field as `[Dbf1."R"]`; the value event answers it from the open table. Exports: .xls and
// .xlsx ("Экспорт в Excel"), PDF and CSV (the preview's buttons and the command line).

#include "platform/dbf/table.h"
#include "platform/report/exportformats.h"
#include "platform/report/preparedreport.h"

#include <QString>
#include <QVariant>
#include <cstdint>
#include <vector>

namespace comload {

class MeasurementModel;

// "frReport2" for tab 1, "frReport1" for tab 2, "frReport<tab>" for the others.
QString reportName(int tab);

// The template of the tab's report (tab 1..6).
const platform::report::ReportTemplate& reportTemplate(int tab);

// The value event of the reports: `Dbf1."FIELD"` (without regard to case) gives that field of the
// table's row: numbers as numbers (the cell formats them), the direction as its arrow, ARTICLE as
// a number when it holds the number of an individual dependency, other texts as they are. Any
// other name, or a row out of the table, is left unanswered.
QVariant reportValue(const platform::dbf::Table& table, std::int64_t row, const QString& name);

// The report of the rows `rows` (table rows in the order the tab shows them) on tab `tab`. The
// report reads them from `table` page by page, as its pages are made: the table stays open while
// the report is in use.
platform::report::PreparedReport prepareTabReport(const platform::dbf::Table& table, int tab,
                                                  std::vector<std::int64_t> rows);
// The report of what a tab's model shows, in its order.
platform::report::PreparedReport prepareTabReport(const platform::dbf::Table& table,
                                                  const MeasurementModel& shown);

// The exports of a tab's report: .xls first ("Книга Excel|*.xls"), then .xlsx ("Книга Excel
// 2007|*.xlsx"), PDF and CSV (";", code page 1251, an arrow as the direction character the table
// stores). The workbook's sheet is named after the instrument.
platform::report::ReportExports reportExports(int tab);

// The formats of the save dialog of "Экспорт в Excel", one filter each: "Книга Excel|*.xls"
// (chosen at first, the default extension) and "Книга Excel 2007|*.xlsx"; the system's title.
std::vector<platform::report::ExportFormat> excelExport();

// comload TABLE.db --export OUT.pdf|OUT.xls|OUT.xlsx|OUT.csv [--tab 1..6]: the report of that tab
// (empty: the first tab the window shows) without a window. 0 when OUT was written; otherwise 1,
// nothing written, the reason on stderr ("База данных повреждена !" for a table that cannot be
// opened).
int RunExport(const QString& tablePath, const QString& out, const QString& tab);

} // namespace comload
