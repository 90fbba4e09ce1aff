#pragma once
// A PDF document of report pages, written as the pages are painted: each page's content goes to
// the file when the page ends, and the fonts, the page tree and the document information follow
// the last page. Texts are set line by line (one text operator for a line of glyphs, not one per
// glyph), in subsets of TrueType fonts that carry only the glyphs used, with a map back to the
// characters so that the text can be searched and copied.

#include "platform/report/reportexport.h"
#include "platform/report/reportpainter.h"

#include <QByteArray>
#include <QHash>
#include <QSizeF>
#include <memory>
#include <vector>

class QRawFont;

namespace platform::report {

class StreamedFile;

class PdfDocument final : public PageCanvas {
public:
    // Pages of `pagePoints` (points, 1/72 inch), painted in device pixels of `pixelsPerPoint`.
    PdfDocument(StreamedFile& file, QSizeF pagePoints, double pixelsPerPoint);
    ~PdfDocument() override;
    Q_DISABLE_COPY(PdfDocument)

    // Whether the glyphs of `font` can be set in this document: fonts with TrueType outlines
    // that their maker lets be embedded can.
    static bool embeds(const QRawFont& font);

    void beginPage();
    void endPage();
    // The fonts, the page tree, the document information, the cross-reference table.
    void finish(const PdfInfo& info);
    // Whether a text was set in a font this document cannot embed (see `embeds`): the document
    // is then not to be finished.
    bool unembeddable() const { return unembeddable_; }

    void drawLines(double width, const QList<QLineF>& lines) override;
    void drawGlyphs(const QGlyphRun& run, const QString& text, const QRectF* clip) override;

private:
    struct Font;
    int newObject();
    void beginObject(int number);
    void writeStream(int number, const QByteArray& data, const QByteArray& dictionary = {});
    Font& fontOf(const QRawFont& raw);
    void writeFont(Font& font);

    StreamedFile& file_;
    QSizeF pagePoints_;
    double pixelsPerPoint_;
    std::vector<qint64> offsets_; // of each object, by number - 1
    std::vector<int> pages_;      // the page objects
    QByteArray content_;          // of the page being painted
    std::vector<std::unique_ptr<Font>> fonts_;
    QHash<QString, Font*> fontByKey_;
    int catalog_ = 0;
    int pageTree_ = 0;
    int resources_ = 0;
    bool unembeddable_ = false;
};

// The entries of a PDF's document information: those of `info` that are given, the producer
// where given, and the moment of writing.
QByteArray documentInformation(const PdfInfo& info, const QString& producer = {});

} // namespace platform::report
