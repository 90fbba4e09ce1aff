// "Отчет", "PDF" and "CSV" of the main window.
#include "diskview/forms/diskviewreport.h"
#include "diskview/forms/tform1.h"
#include "platform/report/previewwindow.h"
#include "platform/ui/dialogs.h"

namespace diskview {

using platform::report::PreparedReport;
using platform::report::PreviewWindow;

namespace {

// The preview window of frxReport1: created with the first "Отчет", then reused; its export
// buttons ask for the file as "PDF" and "CSV" of the menu do.
PreviewWindow& frxReport1Preview(TForm1& form) {
    return PreviewWindow::of(form, QStringLiteral("ЗОРБЕЛ"), [] {
        const auto exporter = [](ReportFormat format) {
            return [format](QWidget* parent, const PreparedReport& report) {
                if (const std::optional<QString> path = AskReportFile(parent, format))
                    SaveReport(parent, *path, report, format);
            };
        };
        return std::vector<PreviewWindow::Exporter>{
            {QStringLiteral("PDF"), exporter(ReportFormat::Pdf)},
            {QStringLiteral("CSV"), exporter(ReportFormat::Csv)}};
    });
}

// "PDF" and "CSV": the data set, the save dialog and the overwrite question, then the report.
void exportActiveTable(TForm1& form, ReportFormat format) {
    DiskviewReport report;
    report.PrepareDataSet(form.activeTable());
    if (const std::optional<QString> path = AskReportFile(&form, format))
        SaveReport(&form, *path, report.PrepareReport(), format);
}

} // namespace

// "Отчет"
void TForm1::N6Click() {
    if (individualTable().rowCount() == 0 && mainTable().rowCount() == 0) {
        platform::ui::showMessage(this, QStringLiteral("Нет данных"));
        return;
    }
    DiskviewReport report;
    report.PrepareDataSet(activeTable());
    PreviewWindow& preview = frxReport1Preview(*this);
    preview.setReport(report.PrepareReport());
    preview.show();
    preview.raise();
    preview.activateWindow();
}

// "PDF"
void TForm1::PDF1Click() {
    exportActiveTable(*this, ReportFormat::Pdf);
}

// "CSV"
void TForm1::CSV1Click() {
    exportActiveTable(*this, ReportFormat::Csv);
}

} // namespace diskview
