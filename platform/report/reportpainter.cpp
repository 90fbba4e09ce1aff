#include "platform/report/reportpainter.h"

#include <QFontMetricsF>
#include <QLineF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>

namespace platform::report {

namespace {

QFont deviceFont(const CellFont& font, double pixelsPerMm) {
    QFont result(font.family);
    const double devicePixels = pixelsToMm(font.pixelSize) * pixelsPerMm;
    result.setPixelSize(std::max(1, static_cast<int>(std::lround(devicePixels))));
    result.setBold(font.bold);
    result.setItalic(font.italic);
    return result;
}

// A text laid out as QPainter::drawText lays it out in a rectangle: lines as wide as the
// rectangle (broken at words when the flags ask for it), stacked with the font's leading between
// them, the block aligned vertically and each line horizontally. Glyph positions are relative to
// the rectangle's top-left corner.
struct Layout {
    std::vector<QGlyphRun> runs;
    QSizeF size; // of the block of lines
};

// `font` is one for the device (QFont(font, device)): the layout takes its measures, which are
// found once per font rather than once per text.
Layout layOut(const QString& text, const QFont& font, double leading, const QSizeF& box,
              int flags) {
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(shown, font);
    QTextOption option;
    option.setWrapMode((flags & Qt::TextWordWrap) ? QTextOption::WordWrap
                                                  : QTextOption::ManualWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);

    double height = -leading;
    double width = 0.0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(box.width());
        height += leading;
        line.setPosition(QPointF(0.0, height));
        height += line.height();
        width = std::max(width, line.naturalTextWidth());
    }
    layout.endLayout();
    height = std::max(height, 0.0);

    double top = 0.0;
    if (flags & Qt::AlignBottom)
        top = box.height() - height;
    else if (flags & Qt::AlignVCenter)
        top = (box.height() - height) / 2;
    for (int i = 0; i < layout.lineCount(); ++i) {
        QTextLine line = layout.lineAt(i);
        double left = 0.0;
        if (flags & Qt::AlignRight)
            left = box.width() - line.naturalTextWidth();
        else if (flags & Qt::AlignHCenter)
            left = (box.width() - line.naturalTextWidth()) / 2;
        line.setPosition(QPointF(left, line.y() + top));
    }
    const QList<QGlyphRun> runs = layout.glyphRuns();
    return Layout{std::vector<QGlyphRun>(runs.begin(), runs.end()), QSizeF(width, height)};
}

// The most texts a cell keeps laid out. Titles, dates and materials repeat within far fewer;
// a column of running numbers only ever fills it and starts again.
constexpr int kMostPlacedTexts = 512;

bool fits(const QSizeF& size, const QSizeF& box) {
    constexpr double kSlack = 1e-6;
    return size.width() <= box.width() + kSlack && size.height() <= box.height() + kSlack;
}

// The frame lines of a page, joined: edges that cells share are drawn once, and edges that
// continue each other (a row's top across its cells, a column's side down the rows) become one
// line. `at` is the line's y (horizontal) or x (vertical); it runs from `from` to `to`.
struct Segment {
    double width;
    double at;
    double from;
    double to;
    bool operator<(const Segment& o) const {
        return std::tie(width, at, from, to) < std::tie(o.width, o.at, o.from, o.to);
    }
};

std::vector<Segment> joined(std::vector<Segment> segments) {
    constexpr double kSame = 1e-3; // device pixels: sums of band heights are not exact
    std::sort(segments.begin(), segments.end());
    std::vector<Segment> lines;
    for (const Segment& s : segments) {
        if (!lines.empty()) {
            Segment& last = lines.back();
            if (last.width == s.width && std::abs(last.at - s.at) <= kSame &&
                s.from <= last.to + kSame) {
                last.to = std::max(last.to, s.to);
                continue;
            }
        }
        lines.push_back(s);
    }
    return lines;
}

void paintFrames(PageCanvas& canvas, const std::vector<Segment>& horizontal,
                 const std::vector<Segment>& vertical) {
    std::map<double, QList<QLineF>> byWidth;
    for (const Segment& s : joined(horizontal))
        byWidth[s.width].append(QLineF(s.from, s.at, s.to, s.at));
    for (const Segment& s : joined(vertical))
        byWidth[s.width].append(QLineF(s.at, s.from, s.at, s.to));
    for (const auto& [width, lines] : byWidth)
        canvas.drawLines(width, lines);
}

QGlyphRun shifted(const QGlyphRun& run, QPointF offset) {
    QList<QPointF> positions = run.positions();
    for (QPointF& position : positions)
        position += offset;
    QGlyphRun result = run;
    result.setPositions(positions);
    return result;
}

// Glyph runs painted one after the other in one font become one run: a PDF then holds one text
// object for many cells instead of one each. The drawing order stays that of the cells, so that
// the text of a PDF reads in the report's order.
class GlyphBatch {
public:
    explicit GlyphBatch(PageCanvas& canvas) : canvas_(canvas) {}

    void add(const QGlyphRun& run, QPointF offset, const QString& text) {
        if (!indexes_.isEmpty() && !(run.rawFont() == font_))
            flush();
        if (indexes_.isEmpty())
            font_ = run.rawFont();
        indexes_.append(run.glyphIndexes());
        for (const QPointF& position : run.positions())
            positions_.append(position + offset);
        text_ += text;
    }

    void flush() {
        if (indexes_.isEmpty())
            return;
        QGlyphRun run;
        run.setRawFont(font_);
        run.setGlyphIndexes(indexes_);
        run.setPositions(positions_);
        canvas_.drawGlyphs(run, text_, nullptr);
        indexes_.clear();
        positions_.clear();
        text_.clear();
    }

private:
    PageCanvas& canvas_;
    QRawFont font_;
    QList<quint32> indexes_;
    QList<QPointF> positions_;
    QString text_;
};

// The pages painted by a QPainter.
class PainterCanvas final : public PageCanvas {
public:
    explicit PainterCanvas(QPainter& painter) : painter_(painter) {}

    void drawLines(double width, const QList<QLineF>& lines) override {
        painter_.setPen(QPen(Qt::black, width));
        painter_.drawLines(lines);
    }
    void drawGlyphs(const QGlyphRun& run, const QString&, const QRectF* clip) override {
        painter_.setPen(Qt::black);
        if (!clip) {
            painter_.drawGlyphRun(QPointF(), run);
            return;
        }
        painter_.save();
        painter_.setClipRect(*clip, Qt::IntersectClip);
        painter_.drawGlyphRun(QPointF(), run);
        painter_.restore();
    }

private:
    QPainter& painter_;
};

} // namespace

// The fonts a shrinking cell tries, from its own down, each with its leading once a text has been
// laid out in it; the step of the last text that shrank, and that text's length.
struct ReportPainter::ShrinkSteps {
    std::vector<std::pair<QFont, std::optional<double>>> fonts;
    std::size_t lastStep = 0;
    qsizetype lastLength = 0;
};

ReportPainter::PlacedText ReportPainter::layOutShrinking(CellPlan& plan, const QString& text) {
    if (!plan.shrink) {
        plan.shrink = std::make_shared<ShrinkSteps>();
        const int smallest = std::max(1, plan.font.pixelSize() / 3);
        plan.shrink->fonts.emplace_back(plan.font, plan.leading);
        for (int size = plan.font.pixelSize(); size > smallest;) {
            size = std::max(smallest, size * 9 / 10);
            QFont font = plan.font;
            font.setPixelSize(size);
            plan.shrink->fonts.emplace_back(font, std::nullopt);
        }
    }
    ShrinkSteps& steps = *plan.shrink;
    const auto layOutAt = [&](std::size_t step) {
        auto& [font, leading] = steps.fonts[step];
        if (!leading) // the font is loaded only for a text that needs it
            leading = QFontMetricsF(font, device_).leading();
        return layOut(text, font, *leading, plan.textSize, plan.flags);
    };
    const auto fitsIn = [&](const Layout& layout) { return fits(layout.size, plan.textSize); };
    // A column of long numbers shrinks every one of them by the same steps. When a text fits in
    // the size the last shrunk text of its length took, but not in the next larger one, that is
    // its size too (a text never narrows as its font grows), and the sizes above need no layout.
    if (steps.lastStep > 0 && text.size() == steps.lastLength) {
        Layout hinted = layOutAt(steps.lastStep);
        if (fitsIn(hinted) && !fitsIn(layOutAt(steps.lastStep - 1)))
            return PlacedText{std::move(hinted.runs), false};
    }
    std::size_t step = 0;
    Layout layout = layOutAt(step);
    while (!fitsIn(layout) && step + 1 < steps.fonts.size())
        layout = layOutAt(++step);
    const bool fitting = fitsIn(layout);
    if (step > 0 && fitting) {
        steps.lastStep = step;
        steps.lastLength = text.size();
    }
    return PlacedText{std::move(layout.runs), !fitting};
}

ReportPainter::ReportPainter(const PreparedReport& report, double pixelsPerMm,
                             const QPaintDevice* device)
    : report_(report), pixelsPerMm_(pixelsPerMm), device_(device) {
    const std::deque<Band>& bands = report.layout().bands;
    plans_.resize(bands.size());
    // Cells of one font share one QFont, so that the font is looked up and loaded once, not once
    // per cell of the template.
    std::map<std::tuple<QString, double, bool, bool>, std::pair<QFont, double>> fonts;
    for (std::size_t b = 0; b < bands.size(); ++b) {
        for (const Cell& cell : bands[b].cells) {
            const auto key =
                std::tuple(cell.font.family, cell.font.pixelSize, cell.font.bold, cell.font.italic);
            auto found = fonts.find(key);
            if (found == fonts.end()) {
                QFont font(deviceFont(cell.font, pixelsPerMm), device);
                const double leading = QFontMetricsF(font, device).leading();
                found = fonts.emplace(key, std::pair(font, leading)).first;
            }
            CellPlan plan;
            plan.font = found->second.first;
            plan.leading = found->second.second;
            plan.textSize = QSizeF((cell.geometry.width() - 2 * cell.paddingX) * pixelsPerMm,
                                   (cell.geometry.height() - 2 * cell.paddingY) * pixelsPerMm);
            plan.flags = static_cast<int>(cell.alignment) | (cell.wordWrap ? Qt::TextWordWrap : 0);
            plan.shrinkToFit = cell.shrinkToFit;
            plans_[b].push_back(std::move(plan));
        }
    }
}

ReportPainter::~ReportPainter() = default;

// A text too large for a shrinking cell is set in the largest font in which it fits, of the sizes
// 100 %, 90 %, 81 %, ... (in whole pixels) down to a third of the cell's own.
const ReportPainter::PlacedText& ReportPainter::place(CellPlan& plan, const QString& text) {
    const auto found = plan.placed.constFind(text);
    if (found != plan.placed.constEnd())
        return *found;
    PlacedText placed;
    if (plan.shrinkToFit) {
        placed = layOutShrinking(plan, text);
    } else {
        Layout layout = layOut(text, plan.font, plan.leading, plan.textSize, plan.flags);
        placed = PlacedText{std::move(layout.runs), !fits(layout.size, plan.textSize)};
    }
    if (plan.placed.size() >= kMostPlacedTexts)
        plan.placed.clear();
    return *plan.placed.emplace(text, std::move(placed));
}

void ReportPainter::paint(QPainter& painter, const PreparedPage& page, QPointF origin) {
    painter.save();
    PainterCanvas canvas(painter);
    paint(canvas, page, origin);
    painter.restore();
}

void ReportPainter::paint(PageCanvas& canvas, const PreparedPage& page, QPointF origin) {
    const auto toDevice = [&](const QRectF& mm) {
        return QRectF(origin.x() + mm.left() * pixelsPerMm_, origin.y() + mm.top() * pixelsPerMm_,
                      mm.width() * pixelsPerMm_, mm.height() * pixelsPerMm_);
    };

    std::vector<Segment> horizontal;
    std::vector<Segment> vertical;
    for (const PreparedLine& line : page.lines) {
        for (const PreparedCell& prepared : line.cells) {
            const Cell& cell = report_.cellOf(line, prepared);
            if (cell.frame == Frame::None)
                continue;
            const QRectF r = toDevice(prepared.rect);
            const double width = cell.frameWidth * pixelsPerMm_;
            if (cell.frame & Frame::Left)
                vertical.push_back({width, r.left(), r.top(), r.bottom()});
            if (cell.frame & Frame::Top)
                horizontal.push_back({width, r.top(), r.left(), r.right()});
            if (cell.frame & Frame::Right)
                vertical.push_back({width, r.right(), r.top(), r.bottom()});
            if (cell.frame & Frame::Bottom)
                horizontal.push_back({width, r.bottom(), r.left(), r.right()});
        }
    }
    paintFrames(canvas, horizontal, vertical);

    GlyphBatch batch(canvas);
    for (const PreparedLine& line : page.lines) {
        for (const PreparedCell& prepared : line.cells) {
            if (prepared.text.isEmpty())
                continue;
            const Cell& cell = report_.cellOf(line, prepared);
            const QRectF rect = toDevice(prepared.rect);
            const QPointF textOrigin(rect.left() + cell.paddingX * pixelsPerMm_,
                                     rect.top() + cell.paddingY * pixelsPerMm_);
            CellPlan& plan = plans_[line.band][prepared.cell];
            const PlacedText& text = place(plan, prepared.text);
            if (!text.overflows) {
                for (const QGlyphRun& run : text.runs)
                    batch.add(run, textOrigin, prepared.text);
                continue;
            }
            batch.flush();
            const QRectF clip(textOrigin, plan.textSize);
            for (const QGlyphRun& run : text.runs)
                canvas.drawGlyphs(shifted(run, textOrigin), prepared.text, &clip);
        }
    }
    batch.flush();
}

void paintPage(QPainter& painter, const PreparedReport& report, int page, double pixelsPerMm,
               QPointF origin) {
    ReportPainter(report, pixelsPerMm, painter.device()).paint(painter, report.page(page), origin);
}

void setUpPrinter(QPrinter& printer, const PageSetup& page) {
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(
        QPageSize(QSizeF(page.paperWidth, page.paperHeight), QPageSize::Millimeter),
        page.orientation == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
        QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

bool printReport(QPrinter& printer, const PreparedReport& report) {
    int first = 1;
    int last = report.pageCount();
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(first, printer.fromPage());
        last = std::min(last, printer.toPage() > 0 ? printer.toPage() : last);
    }
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    ReportPainter pages(report, dotsPerMm(printer.resolution()), &printer);
    for (int page = first; page <= last; ++page) {
        if (page > first && !printer.newPage())
            return false;
        pages.paint(painter, report.page(page - 1));
    }
    return painter.end();
}

} // namespace platform::report
