#include "platform/report/reportexport.h"

#include "platform/files/safewrite.h"
#include "platform/report/reportpainter.h"

#include <QBuffer>
#include <QDateTime>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <optional>

namespace platform::report {

namespace {

constexpr int kPdfResolution = 1200; // dots per inch of the PDF's coordinate space

// Qt's PDF writer fills only Title, Creator and Producer of the document information. The full
// information (with Author and Subject) is appended as an incremental update: a new version of
// the information object, an xref section for it and a trailer pointing back to the old one.
// This touches none of the bytes Qt wrote, so the offsets of its xref table stay valid.
struct Trailer {
    QByteArray root; // "2 0 R"
    QByteArray info; // "1 0"
    qint64 size = 0;
    qint64 startXref = 0;
};

std::optional<Trailer> readTrailer(const QByteArray& pdf) {
    const qsizetype at = pdf.lastIndexOf("trailer");
    if (at < 0)
        return std::nullopt;
    const QString tail = QString::fromLatin1(pdf.mid(at));
    static const QRegularExpression root(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)"));
    static const QRegularExpression info(QStringLiteral("/Info\\s+(\\d+)\\s+(\\d+)\\s+R"));
    static const QRegularExpression size(QStringLiteral("/Size\\s+(\\d+)"));
    static const QRegularExpression start(QStringLiteral("startxref\\s+(\\d+)"));
    const auto r = root.match(tail), i = info.match(tail), s = size.match(tail),
               x = start.match(tail);
    if (!r.hasMatch() || !i.hasMatch() || !s.hasMatch() || !x.hasMatch())
        return std::nullopt;
    return Trailer{r.captured(1).toLatin1(), (i.captured(1) + u' ' + i.captured(2)).toLatin1(),
                   s.captured(1).toLongLong(), x.captured(1).toLongLong()};
}

// A PDF text string: UTF-16BE with its byte order mark, as hexadecimal.
QByteArray pdfText(const QString& text) {
    QByteArray utf16("\xFE\xFF", 2);
    for (const QChar ch : text) {
        utf16.append(static_cast<char>(ch.unicode() >> 8));
        utf16.append(static_cast<char>(ch.unicode() & 0xFF));
    }
    return '<' + utf16.toHex().toUpper() + '>';
}

QByteArray withDocumentInfo(QByteArray pdf, const PdfInfo& info) {
    const std::optional<Trailer> trailer = readTrailer(pdf);
    if (!trailer)
        return pdf;
    if (!pdf.endsWith('\n'))
        pdf.append('\n');
    const qint64 objectAt = pdf.size();
    QByteArray object = trailer->info + " obj\n<<\n";
    const std::pair<const char*, QString> entries[] = {
        {"/Title ", info.title},
        {"/Author ", info.author},
        {"/Subject ", info.subject},
        {"/Creator ", info.creator},
        {"/Producer ", QStringLiteral("Qt ") + QString::fromLatin1(qVersion())},
    };
    for (const auto& [key, value] : entries) {
        if (!value.isEmpty())
            object += key + pdfText(value) + '\n';
    }
    object +=
        "/CreationDate (D:" +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() +
        "Z)\n>>\nendobj\n";
    pdf += object;
    const qint64 xrefAt = pdf.size();
    const QByteArray number = trailer->info.left(trailer->info.indexOf(' '));
    const QByteArray generation = trailer->info.mid(trailer->info.indexOf(' ') + 1);
    pdf += "xref\n" + number + " 1\n" + QByteArray::number(objectAt).rightJustified(10, '0') + ' ' +
           generation.rightJustified(5, '0') + " n \n";
    pdf += "trailer\n<<\n/Size " + QByteArray::number(trailer->size) + "\n/Info " + trailer->info +
           " R\n/Root " + trailer->root + "\n/Prev " + QByteArray::number(trailer->startXref) +
           "\n>>\nstartxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
    return pdf;
}

// A field as code page 1251 bytes. The quoting is decided on the bytes, after the fallback, since
// a stored symbol-font character may be the separator or a quote itself ('"' stands for an arrow).
QByteArray csvField(QString text, char separator, const text::Cp1251Fallback& fallback) {
    text.remove(QChar::SoftHyphen); // where a printed line may break; no character of the text
    for (QChar& ch : text) {
        if (ch.unicode() < 0x20)
            ch = QLatin1Char(' ');
    }
    QByteArray bytes = text::toCp1251(text, fallback);
    if (bytes.contains(separator) || bytes.contains('"')) {
        bytes.replace("\"", "\"\"");
        bytes = '"' + bytes + '"';
    }
    return bytes;
}

} // namespace

std::vector<QStringList> lineTexts(const PreparedReport& report) {
    std::vector<QStringList> lines;
    report.forEachLine([&](const PreparedLine& line) {
        if (!line.cells.empty())
            lines.push_back(line.texts());
    });
    return lines;
}

std::vector<QStringList> dataLineTexts(const PreparedReport& report) {
    std::vector<QStringList> lines;
    report.forEachLine([&](const PreparedLine& line) {
        if (line.row >= 0)
            lines.push_back(line.texts());
    });
    return lines;
}

QByteArray pdfDocument(const PreparedReport& report, const PdfInfo& info) {
    const PageSetup& page = report.layout().page;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(kPdfResolution);
        writer.setTitle(info.title);
        writer.setCreator(info.creator);
        writer.setPageLayout(
            QPageLayout(QPageSize(QSizeF(page.paperWidth, page.paperHeight), QPageSize::Millimeter),
                        page.orientation == Orientation::Landscape ? QPageLayout::Landscape
                                                                   : QPageLayout::Portrait,
                        QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        QPainter painter;
        if (!painter.begin(&writer))
            return {};
        ReportPainter pages(report, dotsPerMm(kPdfResolution), &writer);
        for (int p = 0; p < report.pageCount(); ++p) {
            if (p > 0 && !writer.newPage())
                return {};
            pages.paint(painter, p);
        }
        if (!painter.end())
            return {};
    }
    return withDocumentInfo(buffer.data(), info);
}

QByteArray csvDocument(const PreparedReport& report, const CsvOptions& options) {
    const char separator = text::toCp1251(QString(options.separator)).at(0);
    QByteArray csv;
    for (const QStringList& line : lineTexts(report)) {
        for (qsizetype i = 0; i < line.size(); ++i) {
            if (i > 0)
                csv += separator;
            csv += csvField(line[i], separator, options.fallback);
        }
        csv += "\r\n";
    }
    return csv;
}

WriteOutcome writeWhole(const QString& path, const QByteArray& bytes) {
    const files::WriteResult written = files::writeWhole(path, bytes);
    return {written.ok(), written.reason};
}

WriteOutcome writePdf(const QString& path, const PreparedReport& report, const PdfInfo& info) {
    const QByteArray pdf = pdfDocument(report, info);
    if (pdf.isEmpty())
        return {false, QStringLiteral("Не удалось создать документ PDF")};
    return writeWhole(path, pdf);
}

WriteOutcome writeCsv(const QString& path, const PreparedReport& report,
                      const CsvOptions& options) {
    return writeWhole(path, csvDocument(report, options));
}

} // namespace platform::report
