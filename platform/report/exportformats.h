#pragma once
// The file exports of a report, one kit for every program: a table of the formats the report
// layer writes (the preview's button, the save dialog's filter and extension, the writer), one
// path that asks for the file and writes it (with the overwrite question through platform/ui),
// the preview's export buttons, and the export of a command line without a window.
//
// A program picks the rows it offers and may give them its own dialog texts:
//     ReportExports exports{QStringLiteral("usbload"),
//                           {exportFormat(u"pdf"), exportFormat(u"csv"), exportFormat(u"xlsx")},
//                           settings};
//     previewExporters(exports);                    // the preview's buttons
//     exportReport(this, exports, exports.formats[0], prepare);  // a menu command
//     return exportWithoutWindow(exports, out, prepare);          // FILE --export OUT.pdf

#include "platform/report/preparedreport.h"
#include "platform/report/previewwindow.h"
#include "platform/report/reportexport.h"

#include <QString>
#include <QStringView>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace platform::report {

// What a program says about the files it writes; each writer reads what concerns it.
struct ExportSettings {
    PdfInfo
        document;   // title, author, subject, creator (the PDF's, the workbook's title and author)
    CsvOptions csv; // separator, and the code page's stand-ins for characters it lacks
    QString sheetName = QStringLiteral("Лист1"); // of a workbook
};

using ExportWriter = WriteOutcome (*)(const QString& path, const PreparedReport& report,
                                      const ExportSettings& settings);

struct ExportFormat {
    QString caption;   // the preview's button
    QString title;     // the save dialog's title; empty: the system's own
    QString filter;    // the save dialog's filter, "PDF (*.pdf)|*.pdf"
    QString extension; // without the dot: the dialog's default, and what names the format of a
                       // file given on the command line
    ExportWriter write = nullptr;
};

// Every format the layer writes, one row each (pdf, csv, xlsx, xls).
const std::vector<ExportFormat>& exportFormats();

// The row of that extension (without regard to case); a row without a writer when there is none.
ExportFormat exportFormat(QStringView extension);

// A program's exports: the rows it offers, in the order of its buttons, and how it asks.
struct ReportExports {
    QString program; // "diskview": begins the messages of a command-line export
    std::vector<ExportFormat> formats;
    ExportSettings settings;
    // Asks "Файл <name> существует! Перезаписать?" (Yes, No) before writing over a file.
    bool askOverwrite = true;
    // The box after a failed write, and the message of a command-line export (its lines joined by
    // blanks); "%1" becomes the file name, "%2" the reason.
    QString failureText = QStringLiteral("Ошибка сохранения файла!\n%1: %2");
};

// The program's format that the file name's extension names (without regard to case), or nullptr.
const ExportFormat* formatOfFile(const ReportExports& exports, const QString& path);

// A file to export to and the format to write it in: the one of the filter the user chose.
struct ExportTarget {
    QString path;
    ExportFormat format;
};

// The save dialog offering `offered` (one filter each, in order: the first is chosen at first and
// gives the dialog's title and default extension) and, for an existing file when the program
// asks, the overwrite question. The file and its filter's format, or nothing when the user
// cancelled, gave no name or declined.
std::optional<ExportTarget> askExportFile(QWidget* parent, const ReportExports& exports,
                                          const std::vector<ExportFormat>& offered);

// The program's failure text for `path` and `reason` (ReportExports::failureText filled in).
QString failureText(const ReportExports& exports, const QString& path, const QString& reason);

// Writes the report to the target in its format; shows the program's failure box when that fails.
bool saveReport(QWidget* parent, const ExportTarget& target, const PreparedReport& report,
                const ReportExports& exports);

// A whole export command: the file is asked for first, and the report prepared only then.
void exportReport(QWidget* parent, const ReportExports& exports, const ExportFormat& format,
                  const std::function<PreparedReport()>& prepare);

// The preview's export buttons, one per format of the program.
std::vector<PreviewWindow::Exporter> previewExporters(const ReportExports& exports);

// PROGRAM FILE --export OUT: writes the report that `prepare` gives in the format that OUT's
// extension names. 0 when OUT was written; otherwise 1, nothing written, and the reason on stderr
// (the program's failure text for a failed write; `prepare` says its own reasons and gives nothing
// when the file cannot be read).
int exportWithoutWindow(const ReportExports& exports, const QString& out,
                        const std::function<std::optional<PreparedReport>()>& prepare);

} // namespace platform::report
