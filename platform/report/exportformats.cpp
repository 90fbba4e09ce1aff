/*
 * Keeps one table of the formats the report layer writes, each row pairing the preview's button
 * caption, the dialog title and filter, and the extension with a writer adapter. Each adapter
 * passes on only its own part of ExportSettings. Interactive exports go from a preview button or
 * menu command through exportReport, which asks for the file with askExportFile and then writes
 * with saveReport. exportWithoutWindow picks the row from the output name's extension and reports
 * failures on stderr instead of in a box.
 */
#include "platform/report/exportformats.h"

#include "platform/report/xlsexport.h"
#include "platform/report/xlsxexport.h"
#include "platform/ui/dialogs.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cstdio>

namespace platform::report {

namespace {

// All four adapters share ExportWriter's signature so that a row can hold a plain function
// pointer.
WriteOutcome pdfWriter(const QString& path, const PreparedReport& report, const ExportSettings& s) {
    return writePdf(path, report, s.document);
}

WriteOutcome csvWriter(const QString& path, const PreparedReport& report, const ExportSettings& s) {
    return writeCsv(path, report, s.csv);
}

WriteOutcome xlsxWriter(const QString& path, const PreparedReport& report,
                        const ExportSettings& s) {
    // The workbook takes its title and author from the PDF document information.
    return writeXlsx(path, report, XlsxOptions{s.sheetName, s.document.title, s.document.author});
}

WriteOutcome xlsWriter(const QString& path, const PreparedReport& report, const ExportSettings& s) {
    return writeXls(path, report, XlsOptions{s.sheetName});
}

// ".pdf, .csv or .xlsx"
QString extensionList(const ReportExports& exports) {
    QStringList names;
    for (const ExportFormat& format : exports.formats)
        names.append(QLatin1Char('.') + format.extension);
    const QString last = names.isEmpty() ? QString() : names.takeLast();
    return names.isEmpty() ? last
                           : names.join(QStringLiteral(", ")) + QStringLiteral(" или ") + last;
}

} // namespace

const std::vector<ExportFormat>& exportFormats() {
    // The table is a function-local static built on first call; its rows stay in the order pdf,
    // csv, xlsx, xls.
    static const std::vector<ExportFormat> formats = {
        {QStringLiteral("PDF"), QStringLiteral("Экспорт в PDF"),
         QStringLiteral("PDF (*.pdf)|*.pdf"), QStringLiteral("pdf"), pdfWriter},
        {QStringLiteral("CSV"), QStringLiteral("Экспорт в CSV"),
         QStringLiteral("CSV (*.csv)|*.csv"), QStringLiteral("csv"), csvWriter},
        {QStringLiteral("Excel"), QStringLiteral("Экспорт в Excel"),
         QStringLiteral("Excel (*.xlsx)|*.xlsx"), QStringLiteral("xlsx"), xlsxWriter},
        {QStringLiteral("Excel 97–2003"), QStringLiteral("Экспорт в Excel"),
         QStringLiteral("Книга Excel|*.xls"), QStringLiteral("xls"), xlsWriter},
    };
    return formats;
}

// Returns a copy; an unknown extension yields a row whose write is nullptr, which saveReport and
// exportWithoutWindow treat as unsupported.
ExportFormat exportFormat(QStringView extension) {
    for (const ExportFormat& format : exportFormats()) {
        if (extension.compare(format.extension, Qt::CaseInsensitive) == 0)
            return format;
    }
    return {};
}

const ExportFormat* formatOfFile(const ReportExports& exports, const QString& path) {
    // The suffix is the text after the last dot: "out.tar.PDF" gives "PDF", which matches pdf, and
    // a name with no dot gives an empty suffix.
    const QString suffix = QFileInfo(path).suffix();
    // The pointer points into exports.formats and is valid only while that vector lives unchanged.
    for (const ExportFormat& format : exports.formats) {
        if (suffix.compare(format.extension, Qt::CaseInsensitive) == 0)
            return &format;
    }
    return nullptr;
}

std::optional<ExportTarget> askExportFile(QWidget* parent, const ReportExports& exports,
                                          const std::vector<ExportFormat>& offered) {
    if (offered.empty())
        return std::nullopt;
    QStringList filters;
    for (const ExportFormat& format : offered)
        filters.append(format.filter);
    // Filter index 1 preselects the first filter, whose row also supplies the dialog's title and
    // default extension.
    const std::optional<ui::SaveChoice> chosen =
        ui::dialogs().saveFile(parent, ui::FileRequest{offered.front().title,
                                                       filters.join(QLatin1Char('|')),
                                                       1,
                                                       offered.front().extension,
                                                       {}});
    if (!chosen || chosen->path.isEmpty())
        return std::nullopt;
    // Declining the overwrite question cancels the export rather than asking for another name.
    if (exports.askOverwrite && QFileInfo::exists(chosen->path) &&
        !ui::confirm(parent, QStringLiteral("Файл ") + chosen->path +
                                 QStringLiteral(" существует! Перезаписать?")))
        return std::nullopt;
    // filterIndex is 1-based, so choosing the second filter gives index 1 and offered[1]. An index
    // of 0 wraps to a huge size_t and, like any index past the end, is clamped to the last offered
    // format.
    const auto index = static_cast<std::size_t>(chosen->filterIndex - 1);
    return ExportTarget{chosen->path, offered.at(std::min(index, offered.size() - 1))};
}

QString failureText(const ReportExports& exports, const QString& path, const QString& reason) {
    // The template is copied first so that the program's own text stays unchanged; each
    // placeholder is replaced wherever it occurs.
    QString text = exports.failureText;
    return text.replace(QLatin1String("%1"), path).replace(QLatin1String("%2"), reason);
}

bool saveReport(QWidget* parent, const ExportTarget& target, const PreparedReport& report,
                const ReportExports& exports) {
    // A row without a writer fails with its own reason and goes to the failure box instead of
    // being called.
    const WriteOutcome written =
        target.format.write ? target.format.write(target.path, report, exports.settings)
                            : WriteOutcome{false, QStringLiteral("Формат файла не поддерживается")};
    if (written)
        return true;
    ui::fail(parent, failureText(exports, target.path, written.error));
    return false;
}

void exportReport(QWidget* parent, const ReportExports& exports, const ExportFormat& format,
                  const std::function<PreparedReport()>& prepare) {
    // The report is prepared only after a file is chosen, so cancelling the dialog costs no
    // preparation.
    if (const std::optional<ExportTarget> target = askExportFile(parent, exports, {format}))
        saveReport(parent, *target, prepare(), exports);
}

std::vector<PreviewWindow::Exporter> previewExporters(const ReportExports& exports) {
    std::vector<PreviewWindow::Exporter> exporters;
    for (const ExportFormat& format : exports.formats) {
        exporters.push_back(
            {format.caption, [exports, format](QWidget* parent, const PreparedReport& report) {
                 exportReport(parent, exports, format, [&] { return report; });
             }});
    }
    return exporters;
}

int exportWithoutWindow(const ReportExports& exports, const QString& out,
                        const std::function<std::optional<PreparedReport>()>& prepare) {
    // The program name is converted once into local 8-bit text for the C stdio calls below.
    const QByteArray program = exports.program.toLocal8Bit();
    const ExportFormat* format = formatOfFile(exports, out);
    // An unknown extension, or a row without a writer, returns before prepare runs, so nothing is
    // read or written.
    if (!format || !format->write) {
        std::fprintf(stderr, "%s: имя файла отчета должно кончаться на %s: %s\n",
                     program.constData(), qPrintable(extensionList(exports)), qPrintable(out));
        return 1;
    }
    const std::optional<PreparedReport> report = prepare();
    // prepare has already printed its own reason, so this returns 1 without a second message.
    if (!report)
        return 1;
    const WriteOutcome written = format->write(out, *report, exports.settings);
    if (!written) {
        const QString text =
            failureText(exports, out, written.error).replace(QLatin1Char('\n'), QLatin1Char(' '));
        std::fprintf(stderr, "%s: %s\n", program.constData(), text.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}

} // namespace platform::report
