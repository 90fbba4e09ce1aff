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
PreparedReport prepareReportOf(const ResultTableModel& table, ReportUse use) {
    DiskviewReport report(use);
    report.PrepareDataSet(table);
    return report.PrepareReport();
}

// "PDF" and "CSV": the save dialog and the overwrite question, then the report of the active
// table.
void exportActiveTable(QWidget* parent, const ResultTableModel& table,
                       const platform::report::ReportExports& exports,
                       const platform::report::ExportFormat& format) {
    platform::report::exportReport(parent, exports, format,
                                   [&] { return prepareReportOf(table, ReportUseOf(format)); });
}

// The preview's export buttons: the PDF of the pages shown, the CSV of the active table as a
// table file.
std::vector<PreviewWindow::Exporter> previewExporters(TForm1& form) {
    const platform::report::ReportExports exports = frxReport1Exports();
    std::vector<PreviewWindow::Exporter> exporters = platform::report::previewExporters(exports);
    for (std::size_t i = 0; i < exporters.size(); ++i) {
        if (ReportUseOf(exports.formats[i]) == ReportUse::TableFile)
            exporters[i].run = [&form, exports, i](QWidget* parent, const PreparedReport&) {
                exportActiveTable(parent, form.activeTable(), exports, exports.formats[i]);
            };
    }
    return exporters;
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
        *this, QStringLiteral("ЗОРБЕЛ"), [this] { return previewExporters(*this); }, table,
        [&table] { return prepareReportOf(table, ReportUse::Pages); });
}

// "PDF"
void TForm1::PDF1Click() {
    const platform::report::ReportExports exports = frxReport1Exports();
    exportActiveTable(this, activeTable(), exports, exports.formats[0]);
}

// "CSV"
void TForm1::CSV1Click() {
    const platform::report::ReportExports exports = frxReport1Exports();
    exportActiveTable(this, activeTable(), exports, exports.formats[1]);
}

} // namespace diskview
