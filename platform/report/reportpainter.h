#pragma once
// Paints a prepared report on any QPainter (the preview, a printer, an image) or on a PDF
// document of our own.

#include "platform/report/preparedreport.h"

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QLineF>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

class QPaintDevice;
class QPainter;
class QPrinter;

namespace platform::report {

// What the pages are painted on. Positions are device pixels from the sheet's top-left corner.
class PageCanvas {
public:
    virtual ~PageCanvas() = default;
    // Black lines `width` wide.
    virtual void drawLines(double width, const QList<QLineF>& lines) = 0;
    // Black glyphs at the run's positions, shaped from `text`; only inside `clip` where given.
    virtual void drawGlyphs(const QGlyphRun& run, const QString& text, const QRectF* clip) = 0;
};

// Paints the pages of one report at one scale. A text is laid out once per template cell and
// reused wherever that cell shows it again (the same material, date or number on many rows), and
// the frames of a page are joined into as few lines as they form, so that a long report costs
// little more per row than its glyphs. The texts kept for reuse are bounded per cell, so that
// painting a long report takes no more memory than a short one.
class ReportPainter {
public:
    // `pixelsPerMm` device pixels to the millimetre on `device`, the device the texts are laid
    // out for (the painter's).
    ReportPainter(const PreparedReport& report, double pixelsPerMm, const QPaintDevice* device);
    ~ReportPainter();

    // Paints a page of the report with the sheet's top-left corner at `origin` (device pixels).
    // Paints no background: the sheet is the caller's.
    void paint(QPainter& painter, const PreparedPage& page, QPointF origin = {});
    void paint(PageCanvas& canvas, const PreparedPage& page, QPointF origin = {});

private:
    struct ShrinkSteps;
    // A text as placed in its cell: glyph runs relative to the text rectangle's top-left corner.
    struct PlacedText {
        std::vector<QGlyphRun> runs;
        bool overflows = false; // reaches out of the rectangle: painted clipped to it
    };
    struct CellPlan {
        QFont font;
        double leading = 0.0; // between the lines of a text
        QSizeF textSize;      // the rectangle inside the padding, device pixels
        int flags = 0;
        bool shrinkToFit = false;
        std::shared_ptr<ShrinkSteps> shrink; // of a shrinking cell, made at its first text
        QHash<QString, PlacedText> placed;
    };

    const PlacedText& place(CellPlan& plan, const QString& text);
    PlacedText layOutShrinking(CellPlan& plan, const QString& text);

    const PreparedReport& report_;
    double pixelsPerMm_;
    const QPaintDevice* device_;
    std::vector<std::vector<CellPlan>> plans_; // [band][cell]
};

// Paints one page (0-based) with the sheet's top-left corner at `origin` (device pixels) and
// `pixelsPerMm` device pixels to the millimetre. Paints no background: the sheet is the caller's.
void paintPage(QPainter& painter, const PreparedReport& report, int page, double pixelsPerMm,
               QPointF origin = {});

// Gives the printer the report's sheet: size, orientation, no margins of its own.
void setUpPrinter(QPrinter& printer, const PageSetup& page);

// Prints the pages of the printer's range (every page when it has none), one sheet each.
// False when the printer could not be started.
bool printReport(QPrinter& printer, const PreparedReport& report);

} // namespace platform::report
