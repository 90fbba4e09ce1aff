#pragma once
// The report of the main table (frxReport1): an A4 landscape page with the title "ЗОРБЕЛ.04" and
// the date and time, and one data line per row of StringGrid1, titles row first, through the
// user data set StringDS. The value event frxReport1GetValue answers Cell1 .. Cell7 from the
// first seven columns, and for protocol major 2 also Cell8, Cell10 .. Cell13 (column 8, the mean
// A, is not printed and there is no Cell9). The export filters write PDF, CSV (";", code page
// 1251) and an Excel workbook (.xlsx), from the preview's buttons or from the command line.

#include "platform/report/preparedreport.h"
#include "platform/report/previewwindow.h"
#include "platform/report/reportexport.h"
#include "platform/report/xlsxexport.h"
#include "usbload/forms/resultstable.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

class QWidget;

namespace usbload {

enum class ReportFormat { Pdf, Csv, Xlsx };

// The user data set of the report: a counted range of records, one per grid row.
struct UserDataSet {
    QString name;
    int RangeEndCount = 0;
};

class UsbloadReport {
public:
    UsbloadReport();

    // Steps 1 and 2 of "Печать": Memo1 gets "ЗОРБЕЛ.04" and Memo9 `now` in the locale's short
    // date and long time format; StringDS runs over every row of the grid, the titles row
    // included. `protocolMajor` is the Archive's, which decides about Cell8 and Cell10 .. Cell13.
    void PrepareDataSet(const ResultsTable& table, std::uint8_t protocolMajor,
                        const QDateTime& now = QDateTime::currentDateTime());

    // The value event: the text of the variable's column in grid row `record` (row 0 holds the
    // titles). Names are compared without regard to case; any other name, and Cell8, Cell10 ..
    // Cell13 under a protocol major other than 2, is left unanswered (an empty cell).
    QVariant frxReport1GetValue(const QString& name, int record) const;

    platform::report::PreparedReport PrepareReport() const;

    const platform::report::ReportTemplate& frxReport1() const { return template_; }
    const UserDataSet& StringDS() const { return stringDS_; }

private:
    platform::report::ReportTemplate template_;
    UserDataSet stringDS_;
    const ResultsTable* table_ = nullptr;
    std::uint8_t protocolMajor_ = 0;
};

// Export filter settings.
platform::report::PdfInfo frxPDFExport1();
platform::report::CsvOptions frxCSVExport1();
platform::report::XlsxOptions frxXLSExport1();

// The format a file name's extension names (.pdf, .csv, .xlsx, without regard to case).
std::optional<ReportFormat> ReportFormatOf(const QString& path);

// Writes the prepared report in that format, whole or not at all.
platform::report::WriteOutcome WriteReport(const QString& path,
                                           const platform::report::PreparedReport& report,
                                           ReportFormat format);

// An export button of the preview: asks for the file in that format and writes it; a file that
// cannot be written is reported in a box.
void ExportReport(QWidget* parent, const platform::report::PreparedReport& report,
                  ReportFormat format);

// The export buttons of the preview window: "PDF", "CSV" and "Excel", each running ExportReport.
std::vector<platform::report::PreviewWindow::Exporter> ReportExporters();

// usbload FILE.db --export OUT.pdf|OUT.csv|OUT.xlsx: the report of FILE's table, without a
// window. 0 when OUT was written; otherwise 1, nothing written, and the reason on stderr (for a
// refused archive file the texts its checks show).
int RunExport(const QString& archivePath, const QString& out);

} // namespace usbload
