#pragma once
// The report of the result tables (frxReport1): its template, the value event that answers the
// variables Cell1 to Cell14 from the active table, the data set that counts the table's rows, and
// its PDF and CSV exports.

#include "diskview/forms/resulttablemodel.h"
#include "platform/report/exportformats.h"
#include "platform/report/preparedreport.h"

#include <QDate>
#include <QString>

namespace diskview {

// What a report is made for. Pages (the preview, the printer, the PDF) repeat the column titles
// on every page and carry its number; a table file (the CSV) holds the title, the column titles
// once and the rows, as a spreadsheet reads them.
enum class ReportUse { Pages, TableFile };

// The use of a report written in that format: a table file for the CSV, pages for the rest.
ReportUse ReportUseOf(const platform::report::ExportFormat& format);

class DiskviewReport {
public:
    explicit DiskviewReport(ReportUse use = ReportUse::Pages);

    // Preparing the data set: Memo40 gets the date of printing in the locale's short date format,
    // and the data set counts the rows of `table` (the active table).
    void PrepareDataSet(const ResultTableModel& table,
                        const QDate& today = platform::report::printingTime().date());

    // The value event: "Cell1" to "Cell14" (without regard to case) answer the text of their
    // column in that row of the table; Cell9 answers the direction as the arrow a person sees.
    // Any other name is left unanswered.
    QVariant frxReport1GetValue(const QString& name, int row) const;

    // The report reads the table of PrepareDataSet as its pages are made: that table must outlive
    // the report.
    platform::report::PreparedReport PrepareReport() const;

    const platform::report::ReportTemplate& frxReport1() const { return template_; }

private:
    platform::report::ReportTemplate template_;
    const ResultTableModel* table_ = nullptr; // frxUserDataSet1 counts its rows
};

// The report's exports (frxPDFExport1, frxCSVExport1 and the save dialogs SaveDialog1 for PDF,
// SaveDialog2 for CSV): the PDF's document information, the CSV's separator and code page (arrows
// written as the "Wingdings 3" characters the archive stores), the overwrite question and
// "Ошибка сохранения файла!" after a failed write. formats[0] is PDF, formats[1] CSV.
platform::report::ReportExports frxReport1Exports();

// diskview FILE --export OUT.pdf|OUT.csv: the report of FILE's main table, without a window.
// 0 on success, else 1 with a message on stderr.
int RunExport(const QString& archive, const QString& out);

} // namespace diskview
