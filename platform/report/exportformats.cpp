#include "platform/report/exportformats.h"

#include "platform/report/xlsexport.h"
#include "platform/report/xlsxexport.h"
#include "platform/ui/dialogs.h"

#include <QFileInfo>
#include <QStringList>
#include <cstdio>

namespace platform::report {

namespace {

WriteOutcome pdfWriter(const QString& path, const PreparedReport& report, const ExportSettings& s) {
    return writePdf(path, report, s.document);
}

WriteOutcome csvWriter(const QString& path, const PreparedReport& report, const ExportSettings& s) {
    return writeCsv(path, report, s.csv);
}

WriteOutcome xlsxWriter(const QString& path, const PreparedReport& report,
                        const ExportSettings& s) {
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
                           : names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

} // namespace

const std::vector<ExportFormat>& exportFormats() {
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

ExportFormat exportFormat(QStringView extension) {
    for (const ExportFormat& format : exportFormats()) {
        if (extension.compare(format.extension, Qt::CaseInsensitive) == 0)
            return format;
    }
    return {};
}

const ExportFormat* formatOfFile(const ReportExports& exports, const QString& path) {
    const QString suffix = QFileInfo(path).suffix();
    for (const ExportFormat& format : exports.formats) {
        if (suffix.compare(format.extension, Qt::CaseInsensitive) == 0)
            return &format;
    }
    return nullptr;
}

std::optional<QString> askExportFile(QWidget* parent, const ReportExports& exports,
                                     const ExportFormat& format) {
    std::optional<QString> path = ui::dialogs().saveFile(
        parent, ui::FileRequest{format.title, format.filter, 1, format.extension, {}});
    if (!path)
        return std::nullopt;
    if (exports.askOverwrite && QFileInfo::exists(*path) &&
        !ui::confirm(parent, QStringLiteral("Файл ") + *path +
                                 QStringLiteral(" существует! Перезаписать?")))
        return std::nullopt;
    return path;
}

bool saveReport(QWidget* parent, const QString& path, const PreparedReport& report,
                const ReportExports& exports, const ExportFormat& format) {
    const ExportFormat* named = formatOfFile(exports, path);
    const ExportFormat& chosen = named ? *named : format;
    const WriteOutcome written = chosen.write ? chosen.write(path, report, exports.settings)
                                              : WriteOutcome{false, QStringLiteral("no writer")};
    if (written)
        return true;
    QString text = exports.failureText;
    ui::fail(parent,
             text.replace(QLatin1String("%1"), path).replace(QLatin1String("%2"), written.error));
    return false;
}

void exportReport(QWidget* parent, const ReportExports& exports, const ExportFormat& format,
                  const std::function<PreparedReport()>& prepare) {
    if (const std::optional<QString> path = askExportFile(parent, exports, format))
        saveReport(parent, *path, prepare(), exports, format);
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
    const QByteArray program = exports.program.toLocal8Bit();
    const ExportFormat* format = formatOfFile(exports, out);
    if (!format || !format->write) {
        std::fprintf(stderr, "%s: the export file must end in %s: %s\n", program.constData(),
                     qPrintable(extensionList(exports)), qPrintable(out));
        return 1;
    }
    const std::optional<PreparedReport> report = prepare();
    if (!report)
        return 1;
    const WriteOutcome written = format->write(out, *report, exports.settings);
    if (!written) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", program.constData(), qPrintable(out),
                     qPrintable(written.error));
        return 1;
    }
    return 0;
}

} // namespace platform::report
