#pragma once
// The report of the result tables (frxReport1): its template, the value event that answers the
// variables Cell1 to Cell14 from the active table, the data set that counts the table's rows,
// the PDF and CSV export settings, and the save-dialog steps that "PDF" and "CSV" share with the
// export buttons of the preview window.

#include "diskview/forms/resulttablemodel.h"
#include "platform/report/preparedreport.h"
#include "platform/report/reportexport.h"

#include <QDate>
#include <QString>
#include <optional>

class QWidget;

namespace diskview {

enum class ReportFormat { Pdf, Csv };

class DiskviewReport {
public:
    DiskviewReport();

    // Preparing the data set: Memo40 gets the date in the locale's short date format, and the
    // data set counts the rows of `table` (the active table).
    void PrepareDataSet(const ResultTableModel& table, const QDate& today = QDate::currentDate());

    // The value event: "Cell1" to "Cell14" (without regard to case) answer the text of their
    // column in that row of the table; Cell9 answers the direction as the arrow a person sees.
    // Any other name is left unanswered.
    QVariant frxReport1GetValue(const QString& name, int row) const;

    platform::report::PreparedReport PrepareReport() const;

    const platform::report::ReportTemplate& frxReport1() const { return template_; }

private:
    platform::report::ReportTemplate template_;
    const ResultTableModel* table_ = nullptr; // frxUserDataSet1 counts its rows
};

// Export filter settings: the PDF's document information and the CSV's separator and code page
// (arrows are written as the "Wingdings 3" characters the archive stores).
platform::report::PdfInfo frxPDFExport1();
platform::report::CsvOptions frxCSVExport1();

// Writes the prepared report in that format, whole or not at all.
platform::report::WriteOutcome WriteReport(const QString& path,
                                           const platform::report::PreparedReport& report,
                                           ReportFormat format);

// The save dialog of the format (SaveDialog1 for PDF, SaveDialog2 for CSV) and, for an existing
// file, the question whether to overwrite it. The chosen file, or nothing when the user
// cancelled or declined.
std::optional<QString> AskReportFile(QWidget* parent, ReportFormat format);

// Writes the report to the chosen file and shows "Ошибка сохранения файла!" when that fails.
void SaveReport(QWidget* parent, const QString& path,
                const platform::report::PreparedReport& report, ReportFormat format);

// diskview FILE --export OUT.pdf|OUT.csv: the report of FILE's main table, without a window.
// 0 on success, else 1 with a message on stderr.
int RunExport(const QString& archive, const QString& out);

} // namespace diskview
