#include "platform/report/reportexport.h"

#include "platform/files/safewrite.h"
#include "platform/report/pdfdocument.h"
#include "platform/report/reportpainter.h"
#include "platform/report/streamedfile.h"

#include <QBuffer>
#include <QIODevice>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <algorithm>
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

// The incremental update after a document of `size` bytes that ends with `tail`; empty when the
// tail holds no trailer.
QByteArray documentInfoUpdate(const QByteArray& tail, qint64 size, const PdfInfo& info) {
    const std::optional<Trailer> trailer = readTrailer(tail);
    if (!trailer)
        return {};
    QByteArray update;
    if (!tail.endsWith('\n'))
        update.append('\n');
    const qint64 objectAt = size + update.size();
    const QByteArray object =
        trailer->info + " obj\n<<\n" +
        documentInformation(info, QStringLiteral("Qt ") + QString::fromLatin1(qVersion())) +
        ">>\nendobj\n";
    update += object;
    const qint64 xrefAt = size + update.size();
    const QByteArray number = trailer->info.left(trailer->info.indexOf(' '));
    const QByteArray generation = trailer->info.mid(trailer->info.indexOf(' ') + 1);
    update += "xref\n" + number + " 1\n" + QByteArray::number(objectAt).rightJustified(10, '0') +
              ' ' + generation.rightJustified(5, '0') + " n \n";
    update += "trailer\n<<\n/Size " + QByteArray::number(trailer->size) + "\n/Info " +
              trailer->info + " R\n/Root " + trailer->root + "\n/Prev " +
              QByteArray::number(trailer->startXref) + "\n>>\nstartxref\n" +
              QByteArray::number(xrefAt) + "\n%%EOF\n";
    return update;
}

// The device the PDF writer writes to: the bytes go on to the file as they come, and the last
// ones are kept for the trailer that the document information is added after.
class PdfFileDevice final : public QIODevice {
public:
    explicit PdfFileDevice(StreamedFile& file) : file_(file) { open(QIODevice::WriteOnly); }
    bool isSequential() const override { return true; }
    const QByteArray& tail() const { return tail_; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        file_.write(data, size);
        tail_.append(data, size);
        if (tail_.size() > 2 * kTailSize)
            tail_.remove(0, tail_.size() - kTailSize);
        return file_.failed() ? -1 : size;
    }

private:
    static constexpr qsizetype kTailSize = 4096; // Qt's trailer takes about 100 bytes
    StreamedFile& file_;
    QByteArray tail_;
};

// A field as code page 1251 bytes. The quoting is decided on the bytes, after the fallback, since
// a stored symbol-font character may be the separator or a quote itself ('"' stands for an arrow).
QByteArray csvField(QString text, char separator, const text::Cp1251Fallback& fallback) {
    const auto isControl = [](QChar ch) { return ch.unicode() < 0x20; };
    // A soft hyphen marks where a printed line may break; no character of the text. (Most texts
    // hold neither that nor a control character, and are not copied to look.)
    if (text.contains(QChar::SoftHyphen))
        text.remove(QChar::SoftHyphen);
    if (std::any_of(text.cbegin(), text.cend(), isControl))
        std::replace_if(text.begin(), text.end(), isControl, QLatin1Char(' '));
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

namespace {

// The CSV lines of a page's lines that have cells.
QByteArray csvLines(const PreparedPage& page, char separator, const CsvOptions& options) {
    QByteArray csv;
    for (const PreparedLine& line : page.lines) {
        if (line.cells.empty())
            continue;
        for (std::size_t i = 0; i < line.cells.size(); ++i) {
            if (i > 0)
                csv += separator;
            csv += csvField(line.cells[i].text, separator, options.fallback);
        }
        csv += "\r\n";
    }
    return csv;
}

char csvSeparator(const CsvOptions& options) {
    return text::toCp1251(QString(options.separator)).at(0);
}

} // namespace

QByteArray csvDocument(const PreparedReport& report, const CsvOptions& options) {
    QByteArray csv;
    for (int p = 0; p < report.pageCount(); ++p)
        csv += csvLines(report.page(p), csvSeparator(options), options);
    return csv;
}

WriteOutcome writeWhole(const QString& path, const QByteArray& bytes) {
    const files::WriteResult written = files::writeWhole(path, bytes);
    return {written.ok(), written.reason};
}

namespace {

QPageLayout pdfPageLayout(const PageSetup& page) {
    return QPageLayout(QPageSize(QSizeF(page.paperWidth, page.paperHeight), QPageSize::Millimeter),
                       page.orientation == Orientation::Landscape ? QPageLayout::Landscape
                                                                  : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

const QString kPdfFailed = QStringLiteral("Не удалось создать документ PDF");

// The PDF through Qt's writer, for a report whose texts are set in a font that PdfDocument
// cannot embed (see PdfDocument::embeds).
WriteOutcome writeQtPdf(const QString& path, const PreparedReport& report, const PdfInfo& info) {
    return writeStreamed(path, [&](StreamedFile& file) -> QString {
        PdfFileDevice device(file);
        {
            QPdfWriter writer(&device);
            writer.setResolution(kPdfResolution);
            writer.setTitle(info.title);
            writer.setCreator(info.creator);
            writer.setPageLayout(pdfPageLayout(report.layout().page));
            QPainter painter;
            if (!painter.begin(&writer))
                return kPdfFailed;
            ReportPainter pages(report, dotsPerMm(kPdfResolution), &writer);
            for (int p = 0; p < report.pageCount() && !file.failed(); ++p) {
                if (p > 0 && !writer.newPage())
                    return kPdfFailed;
                pages.paint(painter, report.page(p));
            }
            if (!painter.end() && !file.failed())
                return kPdfFailed;
        }
        file.write(documentInfoUpdate(device.tail(), file.written(), info));
        return QString();
    });
}

} // namespace

WriteOutcome writePdf(const QString& path, const PreparedReport& report, const PdfInfo& info) {
    bool embeddable = true;
    const WriteOutcome written = writeStreamed(path, [&](StreamedFile& file) -> QString {
        const QPageLayout layout = pdfPageLayout(report.layout().page);
        // The texts are laid out for a PDF writer's resolution, as Qt's own PDF would have them;
        // the writer itself writes nothing.
        QBuffer unused;
        QPdfWriter measures(&unused);
        measures.setResolution(kPdfResolution);
        measures.setPageLayout(layout);
        ReportPainter pages(report, dotsPerMm(kPdfResolution), &measures);
        PdfDocument document(file, layout.fullRectPoints().size(), kPdfResolution / 72.0);
        for (int p = 0; p < report.pageCount() && !file.failed(); ++p) {
            document.beginPage();
            pages.paint(document, report.page(p));
            document.endPage();
            if (document.unembeddable()) {
                embeddable = false;
                return kPdfFailed;
            }
        }
        document.finish(info);
        return QString();
    });
    return embeddable ? written : writeQtPdf(path, report, info);
}

WriteOutcome writeCsv(const QString& path, const PreparedReport& report,
                      const CsvOptions& options) {
    return writeStreamed(path, [&](StreamedFile& file) {
        for (int p = 0; p < report.pageCount() && !file.failed(); ++p)
            file.write(csvLines(report.page(p), csvSeparator(options), options));
        return QString();
    });
}

} // namespace platform::report
