// "Отчет", "PDF" and "CSV" of the main window.
#include "diskview/forms/diskviewreport.h"
#include "diskview/forms/tform1.h"
#include "platform/report/previewwindow.h"
#include "platform/ui/dialogs.h"

namespace diskview {

using platform::report::PreparedReport;
using platform::report::PreviewWindow;

namespace {

// The report of a table as the commands prepare it: the data set, then the report.
PreparedReport prepareReportOf(const ResultTableModel& table) {
    DiskviewReport report;
    report.PrepareDataSet(table);
    return report.PrepareReport();
}

// "PDF" and "CSV": the save dialog and the overwrite question, then the report of the active
// table.
// format: 0 PDF, 1 CSV.
void exportActiveTable(TForm1& form, std::size_t format) {
    const ResultTableModel& table = form.activeTable();
    const platform::report::ReportExports exports = frxReport1Exports();
    platform::report::exportReport(&form, exports, exports.formats[format],
                                   [&] { return prepareReportOf(table); });
}

} // namespace

// "Отчет"
void TForm1::N6Click() {
    if (individualTable().rowCount() == 0 && mainTable().rowCount() == 0) {
        platform::ui::showMessage(this, QStringLiteral("Нет данных"));
        return;
    }
    // The preview window of frxReport1: made by the first "Отчет", then reused. It follows the
    // table it shows: another archive, or deleted rows, prepare the report again.
    const ResultTableModel& table = activeTable();
    PreviewWindow::present(
        *this, QStringLiteral("ЗОРБЕЛ"),
        [] { return platform::report::previewExporters(frxReport1Exports()); }, table,
        [&table] { return prepareReportOf(table); });
}

// "PDF"
void TForm1::PDF1Click() {
    exportActiveTable(*this, 0);
}

// "CSV"
void TForm1::CSV1Click() {
    exportActiveTable(*this, 1);
}

} // namespace diskview
