/*
 * Turns a ChartModel into a picture. layout() measures the title, legend, axes and plot from the
 * fonts and the data, and derives the value, bottom and top scales, narrowed to the zoom window.
 * paint() scales the painter so the chart is laid out in 96-dpi pixels on any device. It then
 * draws in a fixed order: background, title, grid, series clipped to the plot, value marks, axes
 * and legend, so each later phase covers the earlier ones. Positions go through mapX and mapY,
 * which clamp them, and non-finite values are skipped everywhere.
 */
#include "platform/chart/chartpainter.h"

#include "platform/text/numbertext.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::chart {

namespace {

// The logical resolution the whole chart is measured in; paint scales it to the device's dpi.
constexpr double kScreenDpi = 96;
constexpr double kGap = 6;         // between the parts of a chart
constexpr double kTick = 4;        // length of an axis tick
constexpr double kSwatch = 16;     // legend sample width
constexpr double kMarkPadding = 3; // around the text of a value mark
// Bar width as a share of the distance between neighbouring bars: with 100 px between bars, a bar
// is 70 px wide.
constexpr double kBarFill = 0.7;   // part of one x unit that a bar covers
// Caps the labels of one scale. An axis increment that would give more than 200 steps is replaced
// by a computed one, and ticks() stops after 201 values.
constexpr std::size_t kMaxTicks = 200;
constexpr double kPixelLimit = 1e6; // painted coordinates are kept within this

// Fonts are used with pixel sizes so that a chart scales as one picture on any device.
QFont pixelFont(const QFont& font, const QFont& fallback) {
    // A resolve mask of 0 means no property of the font was ever set, so the fallback is used; a
    // font with any explicit property is used as it stands.
    QFont chosen = font.resolveMask() == 0 ? fallback : font;
    if (chosen.pixelSize() <= 0) {
        // Point sizes become pixels at 96 dpi: 9 pt gives 12 px, 10 pt gives 13. A font with no
        // known size is taken as 9 pt, and the result is never below 1 px.
        const double points = chosen.pointSizeF() > 0 ? chosen.pointSizeF() : 9.0;
        chosen.setPixelSize(std::max(1, static_cast<int>(std::lround(points * kScreenDpi / 72.0))));
    }
    return chosen;
}

double niceStep(double raw) {
    // Zero, negative, NaN or infinite input gives a step of 1.
    if (!(raw > 0) || !std::isfinite(raw))
        return 1;
    // Rounds up to 1, 2 or 5 times a power of ten. 0.37 has magnitude 0.1 and fraction 3.7, giving
    // 0.5; 230 has fraction 2.3, giving 500.
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double fraction = raw / magnitude;
    const double nice = fraction <= 1 ? 1 : fraction <= 2 ? 2 : fraction <= 5 ? 5 : 10;
    return nice * magnitude;
}

struct Extent {
    // Starts inverted, so it stays empty until a finite value arrives; NaN and infinities are
    // ignored.
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    void add(double v) {
        if (std::isfinite(v)) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    bool empty() const { return lo > hi; }
};

bool usesAxis(const Series& series, bool top) {
    return series.onTopAxis == top;
}

const BarSeries* asBars(const Series& s) {
    return s.kind() == Series::Kind::Bar ? static_cast<const BarSeries*>(&s) : nullptr;
}
const LineSeries* asLine(const Series& s) {
    return s.kind() == Series::Kind::Line ? static_cast<const LineSeries*>(&s) : nullptr;
}

// The smallest distance between two bars measured on one axis: one bar's share of the width.
double barUnit(const ChartModel& model, bool top) {
    std::vector<double> xs;
    for (const auto& series : model.series()) {
        if (const BarSeries* bars = asBars(*series); bars && usesAxis(*bars, top)) {
            for (const Bar& bar : bars->bars) {
                if (std::isfinite(bar.x))
                    xs.push_back(bar.x);
            }
        }
    }
    // The smallest gap between distinct x values on that axis, after sorting. For x = 0, 1, 1, 3
    // it is 1. With fewer than two distinct x values it falls back to 1.
    std::sort(xs.begin(), xs.end());
    double unit = std::numeric_limits<double>::infinity();
    for (std::size_t i = 1; i < xs.size(); ++i) {
        if (xs[i] > xs[i - 1])
            unit = std::min(unit, xs[i] - xs[i - 1]);
    }
    return std::isfinite(unit) ? unit : 1.0;
}

bool hasSeriesOn(const ChartModel& model, bool top) {
    return std::any_of(model.series().begin(), model.series().end(),
                       [top](const auto& s) { return usesAxis(*s, top); });
}

Scale horizontalScale(const ChartModel& model, const Axis& axis, bool top, double width) {
    Extent extent;
    const double unit = barUnit(model, top);
    bool hasBars = false;
    for (const auto& series : model.series()) {
        if (!usesAxis(*series, top))
            continue;
        if (const BarSeries* bars = asBars(*series)) {
            hasBars = hasBars || !bars->bars.empty();
            for (const Bar& bar : bars->bars) {
                // Bars widen the range by half a unit on each side so the outer bars fit whole:
                // bars at 0..4 with unit 1 give -0.5..4.5.
                extent.add(bar.x - unit / 2);
                extent.add(bar.x + unit / 2);
            }
        } else if (const LineSeries* line = asLine(*series)) {
            for (const LinePoint& point : line->points)
                extent.add(point.x);
        }
    }
    Scale scale;
    if (extent.empty())
        return scale;
    scale.min = extent.lo;
    scale.max = extent.hi;
    // A single x value, or all equal, gets a range of one unit around it: x = 3 gives 2.5..3.5.
    if (!(scale.max - scale.min > 0) || !std::isfinite(scale.max - scale.min)) {
        scale.min -= 0.5;
        scale.max += 0.5;
    }
    const double span = scale.max - scale.min;
    // The axis's own increment is kept only up to 200 steps. Otherwise the step aims at one label
    // per 60 px: a span of 100 on 600 px gives a raw 10 and a step of 10.
    if (axis.increment > 0 && span / axis.increment <= kMaxTicks)
        scale.step = axis.increment;
    else
        scale.step = niceStep(span / std::max(1.0, width / 60));
    // With bars, labels are never closer than the bars: a unit of 2 lifts a step of 1 to 2.
    if (hasBars)
        scale.step = std::max(scale.step, unit); // no labels between two bars
    return scale;
}

struct ValueExtent {
    Extent all;
    Extent marked;         // values that carry a mark, which needs room above or below them
    bool floating = false; // bars without an origin grow from the bottom of the axis
    // The smallest value among bars without an origin, which decides whether the scale must reach
    // below it.
    double lowestFloating = std::numeric_limits<double>::infinity();
};

ValueExtent valueExtent(const ChartModel& model) {
    ValueExtent result;
    for (const auto& series : model.series()) {
        if (const BarSeries* bars = asBars(*series)) {
            for (const Bar& bar : bars->bars) {
                result.all.add(bar.value);
                if (bars->marks.visible)
                    result.marked.add(bar.value);
                if (!bars->hasOrigin && std::isfinite(bar.value)) {
                    result.floating = true;
                    result.lowestFloating = std::min(result.lowestFloating, bar.value);
                }
            }
            // A series' origin is part of the range, so bars growing from 0 keep 0 on the scale
            // even when every value lies between 5 and 10.
            if (bars->hasOrigin && !bars->bars.empty())
                result.all.add(bars->origin);
        } else if (const LineSeries* line = asLine(*series)) {
            for (std::size_t i = 0; i < line->points.size(); ++i) {
                result.all.add(line->points[i].y);
                // Only every n-th point carries a mark, starting at index 0, the same points
                // paintMarks labels; every ≤ 0 counts as 1.
                if (line->marks.visible && i % std::max(1, line->marks.every) == 0)
                    result.marked.add(line->points[i].y);
            }
        }
    }
    return result;
}

Scale valueScale(const ChartModel& model, double height, double markHeight) {
    const ValueExtent extent = valueExtent(model);
    // With no finite values at all, the scale is 0..1.
    double lo = extent.all.empty() ? 0 : extent.all.lo;
    double hi = extent.all.empty() ? 1 : extent.all.hi;
    // Equal lowest and highest values are widened by 1 each way: all values 5 gives 4..6.
    if (!(hi - lo > 0)) {
        lo -= 1;
        hi += 1;
    }
    height = std::max(height, 1.0);
    Scale scale;
    // Aims at one label per 40 px with at least two intervals. Values 0..37 on 200 px give a raw
    // 7.4, a step of 10 and a scale of 0..40.
    scale.step = niceStep((hi - lo) / std::max(2.0, height / 40));
    scale.min = std::floor(lo / scale.step) * scale.step;
    scale.max = std::ceil(hi / scale.step) * scale.step;
    // Bars without an origin grow from the scale's minimum, so it must lie below the lowest of
    // them. Values 10..30 with step 5 give a minimum of 10, which is lowered to 5.
    if (extent.floating && scale.min >= extent.lowestFloating - scale.step * 1e-9)
        scale.min -= scale.step; // else the lowest bar would have no height at all
    if (!extent.marked.empty() && markHeight > 0) {
        // Room for the marks of the highest and lowest values, a few steps at most.
        for (int i = 0; i < 3; ++i) {
            // Pixels per unit are recomputed each round because every added step changes them.
            const double perPixel = (scale.max - scale.min) / height;
            bool grown = false;
            // The highest marked value needs a mark's height of room above it: with a maximum of
            // 30 and a marked 30 there are 0 px, so the maximum grows to 35.
            if ((scale.max - extent.marked.hi) / perPixel < markHeight) {
                scale.max += scale.step;
                grown = true;
            }
            // Marks are drawn below negative values only, so room below is made only when the
            // lowest marked value is negative.
            if (extent.marked.lo < 0 && (extent.marked.lo - scale.min) / perPixel < markHeight) {
                scale.min -= scale.step;
                grown = true;
            }
            if (!grown)
                break;
        }
    }
    return scale;
}

// The part of a scale that a zoom window shows, labelled anew for the pixels it spans.
Scale narrowed(const Scale& whole, double from, double to, double pixels, double pixelsPerLabel,
               double smallestStep) {
    // Fractions of the whole scale become values: 0..40 zoomed to 0.25..0.5 shows 10..20.
    const double span = whole.max - whole.min;
    Scale part;
    part.min = whole.min + from * span;
    part.max = whole.min + to * span;
    part.step = std::max(niceStep((part.max - part.min) / std::max(1.0, pixels / pixelsPerLabel)),
                         smallestStep);
    return part;
}

QString numberText(double value) {
    return platform::text::formatGeneral(value);
}

double clampPixel(double v) {
    return std::clamp(v, -kPixelLimit, kPixelLimit);
}

struct Fonts {
    QFont title, legend, mark, leftLabels, bottomLabels, topLabels, leftTitle, bottomTitle,
        topTitle;
    // Each text's font is resolved once per paint; value marks always use the chart's base font.
    explicit Fonts(const ChartModel& m) {
        const QFont base = pixelFont(m.font, QFont());
        title = pixelFont(m.title.font, base);
        legend = pixelFont(m.legend.font, base);
        mark = base;
        leftLabels = pixelFont(m.leftAxis.labelFont, base);
        bottomLabels = pixelFont(m.bottomAxis.labelFont, base);
        topLabels = pixelFont(m.topAxis.labelFont, base);
        leftTitle = pixelFont(m.leftAxis.titleFont, base);
        bottomTitle = pixelFont(m.bottomAxis.titleFont, base);
        topTitle = pixelFont(m.topAxis.titleFont, base);
    }
};

double lineHeight(const QFont& font) {
    return QFontMetricsF(font).height();
}
double textWidth(const QFont& font, const QString& text) {
    return QFontMetricsF(font).horizontalAdvance(text);
}

// Height that a horizontal axis takes beside the plot: ticks, labels and title.
double horizontalAxisDepth(const Axis& axis, const QFont& labels, const QFont& title) {
    if (!axis.visible)
        return 0;
    // The tick plus a 2 px gap; labels and title add their line heights, matching where
    // paintHorizontalAxis puts them.
    double depth = kTick + 2;
    if (axis.labelsVisible)
        depth += lineHeight(labels);
    if (!axis.title.isEmpty())
        depth += lineHeight(title) + 2;
    return depth;
}

QSizeF legendItemSize(const QFont& font, const QString& text) {
    // Swatch, a 4 px gap, then the text; at least 12 px high, so a line swatch has room even with
    // a small font.
    return {kSwatch + 4 + textWidth(font, text), std::max(lineHeight(font), kSwatch * 0.75)};
}

bool legendHorizontal(const Legend& legend) {
    return legend.position == Edge::Top || legend.position == Edge::Bottom;
}

QSizeF legendSize(const ChartModel& model, const QFont& font) {
    const std::vector<LegendItem> entries = model.legendItems();
    // A hidden legend, or one with nothing to list, gets no size, so layout gives it no room.
    if (!model.legend.visible || entries.empty())
        return {};
    const bool horizontal = legendHorizontal(model.legend);
    double width = 0;
    double height = 0;
    for (const LegendItem& entry : entries) {
        const QSizeF item = legendItemSize(font, entry.title);
        if (horizontal) {
            // Across the top or bottom, entries sit side by side with 12 px between them; at the
            // sides they stack with 2 px between them. A padding of 4 px on each side adds 8.
            width += item.width() + (width > 0 ? 12 : 0);
            height = std::max(height, item.height());
        } else {
            width = std::max(width, item.width());
            height += item.height() + (height > 0 ? 2 : 0);
        }
    }
    return {width + 8, height + 8};
}

double mapX(const Scale& s, const QRectF& plot, double x) {
    const double span = s.max - s.min;
    // A zero span is divided as 1 so a degenerate scale maps without dividing by zero.
    return clampPixel(plot.left() + (x - s.min) / (span > 0 ? span : 1) * plot.width());
}

double mapY(const Scale& s, const QRectF& plot, double y) {
    const double span = s.max - s.min;
    // Pixel y grows downward, so the scale's minimum lies on the plot's bottom edge.
    return clampPixel(plot.bottom() - (y - s.min) / (span > 0 ? span : 1) * plot.height());
}

// A value mark centred above (or below) its point, kept inside the chart's bounds.
void drawMark(QPainter& painter, const QFont& font, const Marks& marks, double value,
              QPointF anchor, bool below, const QRectF& bounds) {
    const QString text = numberText(value);
    const QSizeF size(textWidth(font, text) + 2 * kMarkPadding, lineHeight(font) + kMarkPadding);
    // Above the point, the box ends 2 px above it; below, it starts 2 px under it.
    const double top = below ? anchor.y() + 2 : anchor.y() - 2 - size.height();
    QRectF box(anchor.x() - size.width() / 2, top, size.width(), size.height());
    // The max() keeps the clamp's lower bound no greater than its upper one. A box wider than the
    // bounds is aligned to their left edge, one taller to their top.
    box.moveLeft(std::clamp(box.left(), bounds.left(),
                            std::max(bounds.left(), bounds.right() - box.width())));
    box.moveTop(std::clamp(box.top(), bounds.top(),
                           std::max(bounds.top(), bounds.bottom() - box.height())));
    painter.setFont(font);
    if (marks.framed) {
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(QColor(255, 255, 225));
        painter.drawRect(box);
    }
    painter.setPen(Qt::black);
    painter.drawText(box, Qt::AlignCenter, text);
}

// What every phase of painting shares: the painter (scaled to logical pixels), the model, its
// fonts and the layout of the chart's size.
struct PaintContext {
    // Holds references, so the painter and the model must outlive the context; paint builds it on
    // its stack.
    QPainter& painter;
    const ChartModel& model;
    const Fonts fonts;
    const ChartLayout layout;
    const QSizeF size;
    double x(const Scale& scale, double value) const { return mapX(scale, layout.plot, value); }
    // Every series measures y against the one value scale of the left axis.
    double y(double value) const { return mapY(layout.values, layout.plot, value); }
};

void paintTitle(const PaintContext& c) {
    // layout leaves the title rectangle empty when the title is hidden or has no text.
    if (c.layout.title.isEmpty())
        return;
    c.painter.setFont(c.fonts.title);
    c.painter.setPen(c.model.title.colour);
    c.painter.drawText(c.layout.title, Qt::AlignCenter, c.model.title.text);
}

void paintGrid(const PaintContext& c) {
    const QRectF& plot = c.layout.plot;
    c.painter.setPen(QPen(QColor(210, 210, 210), 1, Qt::DotLine));
    if (c.model.leftAxis.gridVisible) {
        for (double tick : c.layout.values.ticks()) {
            const double y = c.y(tick);
            c.painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        }
    }
    // Vertical grid lines are drawn only when some series is measured on the bottom axis.
    if (c.model.bottomAxis.gridVisible && hasSeriesOn(c.model, false)) {
        for (double tick : c.layout.bottom.ticks()) {
            const double x = c.x(c.layout.bottom, tick);
            c.painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        }
    }
}

void paintBars(const PaintContext& c, const BarSeries& bars, const Scale& xs) {
    // One bar unit in pixels: unit 1 on a scale of -0.5..4.5 across 500 px is 100 px, so bars are
    // 70 px wide. The tiny floor on the span avoids dividing by zero, and bars are at least 1 px
    // wide.
    const double unitPixels = barUnit(c.model, bars.onTopAxis) / std::max(xs.max - xs.min, 1e-300) *
                              c.layout.plot.width();
    const double width = std::max(1.0, unitPixels * kBarFill);
    // Bars grow from their series' origin, or else from the bottom of the value scale.
    const double base = c.y(bars.hasOrigin ? bars.origin : c.layout.values.min);
    for (const Bar& bar : bars.bars) {
        if (!std::isfinite(bar.x) || !std::isfinite(bar.value))
            continue;
        const double x = c.x(xs, bar.x);
        const double y = c.y(bar.value);
        const QColor colour = bar.colour.isValid() ? bar.colour : bars.colour;
        c.painter.setPen(QPen(colour.darker(150), 1));
        c.painter.setBrush(colour);
        // min and max let a bar below its base extend downward from it.
        c.painter.drawRect(QRectF(QPointF(x - width / 2, std::min(y, base)),
                                  QPointF(x + width / 2, std::max(y, base))));
    }
}

void paintLine(const PaintContext& c, const LineSeries& line, const Scale& xs) {
    QPen pen(line.colour, line.width);
    // Flat caps end the line at its first and last points; round joins smooth its corners.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::RoundJoin);
    c.painter.setPen(pen);
    c.painter.setBrush(Qt::NoBrush);
    QPainterPath path;
    bool drawing = false;
    for (const LinePoint& point : line.points) {
        if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
            drawing = false; // an empty point breaks the line
            continue;
        }
        const QPointF p(c.x(xs, point.x), c.y(point.y));
        if (drawing)
            path.lineTo(p);
        else
            path.moveTo(p);
        drawing = true;
    }
    // One path for the whole series lets the pen join its segments instead of overlapping separate
    // lines.
    c.painter.drawPath(path);
}

// The series, clipped to the plot; their marks (painted after them) may stand above it.
void paintSeries(const PaintContext& c) {
    c.painter.save();
    // One pixel beyond the plot keeps a line along its edge from being cut in half. Intersecting
    // keeps the chart-wide clip paint set.
    c.painter.setClipRect(c.layout.plot.adjusted(-1, -1, 1, 1), Qt::IntersectClip);
    for (const auto& series : c.model.series()) {
        const Scale& xs = series->onTopAxis ? c.layout.top : c.layout.bottom;
        if (const BarSeries* bars = asBars(*series))
            paintBars(c, *bars, xs);
        else if (const LineSeries* line = asLine(*series))
            paintLine(c, *line, xs);
    }
    c.painter.restore();
}

// Zoomed in, only the marks of points inside the plot are drawn, and inside it.
void paintMarks(const PaintContext& c) {
    const QRectF& plot = c.layout.plot;
    const bool zoomed = c.model.zoom.zoomed();
    // Unzoomed, a mark may stand anywhere in the chart, above the plot included; zoomed, marks are
    // kept inside the plot.
    const QRectF bounds = zoomed ? plot : QRectF(QPointF(0, 0), c.size);
    const auto markAt = [&](const Marks& marks, double value, QPointF anchor, bool below) {
        // Zoomed, a point more than 1 px outside the plot gets no mark, so values scrolled out of
        // view are not labelled at the edge.
        if (!zoomed || plot.adjusted(-1, -1, 1, 1).contains(anchor))
            drawMark(c.painter, c.fonts.mark, marks, value, anchor, below, bounds);
    };
    for (const auto& series : c.model.series()) {
        if (!series->marks.visible)
            continue;
        const Scale& xs = series->onTopAxis ? c.layout.top : c.layout.bottom;
        if (const BarSeries* bars = asBars(*series)) {
            const double base = bars->hasOrigin ? bars->origin : c.layout.values.min;
            for (const Bar& bar : bars->bars) {
                if (std::isfinite(bar.x) && std::isfinite(bar.value))
                    markAt(series->marks, bar.value, {c.x(xs, bar.x), c.y(bar.value)},
                           bar.value < base);
            }
        } else if (const LineSeries* line = asLine(*series)) {
            const std::size_t every = static_cast<std::size_t>(std::max(1, series->marks.every));
            for (std::size_t i = 0; i < line->points.size(); i += every) {
                const LinePoint& point = line->points[i];
                if (std::isfinite(point.x) && std::isfinite(point.y))
                    markAt(series->marks, point.y, {c.x(xs, point.x), c.y(point.y)}, false);
            }
        }
    }
}

void paintLeftAxis(const PaintContext& c) {
    const Axis& left = c.model.leftAxis;
    const QRectF& plot = c.layout.plot;
    c.painter.setPen(QPen(Qt::black, 1));
    if (!left.visible)
        return;
    c.painter.drawLine(plot.topLeft(), plot.bottomLeft());
    // The widest label drawn decides where the rotated title goes, to the left of all labels.
    double labelsWidth = 0;
    for (double tick : c.layout.values.ticks()) {
        const double y = c.y(tick);
        c.painter.setPen(QPen(Qt::black, 1));
        c.painter.drawLine(QPointF(plot.left() - kTick, y), QPointF(plot.left(), y));
        if (left.labelsVisible) {
            const QString text = numberText(tick);
            labelsWidth = std::max(labelsWidth, textWidth(c.fonts.leftLabels, text));
            c.painter.setFont(c.fonts.leftLabels);
            c.painter.setPen(left.labelColour);
            const double h = lineHeight(c.fonts.leftLabels);
            // Labels are right-aligned in the strip from the chart's left edge to 2 px short of
            // the tick, centred on the tick's height.
            c.painter.drawText(QRectF(0, y - h / 2, plot.left() - kTick - 2, h),
                               Qt::AlignRight | Qt::AlignVCenter, text);
        }
    }
    if (!left.title.isEmpty()) {
        const double h = lineHeight(c.fonts.leftTitle);
        const double x = plot.left() - kTick - 4 - labelsWidth - h;
        c.painter.save();
        // After a -90° turn the text reads bottom to top, and the rectangle, plot-high and centred
        // on the origin, centres the title along the plot.
        c.painter.translate(x, plot.center().y());
        c.painter.rotate(-90);
        c.painter.setFont(c.fonts.leftTitle);
        c.painter.setPen(Qt::black);
        c.painter.drawText(QRectF(-plot.height() / 2, 0, plot.height(), h), Qt::AlignCenter,
                           left.title);
        c.painter.restore();
    }
}

void paintHorizontalAxis(const PaintContext& c, const Axis& axis, const Scale& scale, bool top,
                         const QFont& labelFont, const QFont& titleFont) {
    if (!axis.visible)
        return;
    const QRectF& plot = c.layout.plot;
    const double y = top ? plot.top() : plot.bottom();
    // Ticks point away from the plot: up for the top axis, down for the bottom one.
    const double direction = top ? -1 : 1;
    c.painter.setPen(QPen(Qt::black, 1));
    c.painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    const double labelHeight = axis.labelsVisible ? lineHeight(labelFont) : 0;
    // An axis with no series has a meaningless scale, so only its line and title are drawn.
    if (hasSeriesOn(c.model, top)) {
        for (double tick : scale.ticks()) {
            const double x = c.x(scale, tick);
            c.painter.setPen(QPen(Qt::black, 1));
            c.painter.drawLine(QPointF(x, y), QPointF(x, y + direction * kTick));
            if (axis.labelsVisible) {
                const QString text = numberText(tick);
                const double w = textWidth(labelFont, text) + 4;
                const double labelTop = top ? y - kTick - 2 - labelHeight : y + kTick + 2;
                // Labels near the ends are pushed back inside the chart's width instead of being
                // cut off.
                const double labelLeft =
                    std::clamp(x - w / 2, 0.0, std::max(0.0, c.size.width() - w));
                c.painter.setFont(labelFont);
                c.painter.setPen(axis.labelColour);
                c.painter.drawText(QRectF(labelLeft, labelTop, w, labelHeight), Qt::AlignCenter,
                                   text);
            }
        }
    }
    if (!axis.title.isEmpty()) {
        const double h = lineHeight(titleFont);
        // labelHeight is 0 when labels are hidden, so the title moves up against the ticks, as
        // horizontalAxisDepth reserves.
        const double offset = kTick + 2 + labelHeight + 2;
        const double titleTop = top ? y - offset - h : y + offset;
        c.painter.setFont(titleFont);
        c.painter.setPen(Qt::black);
        c.painter.drawText(QRectF(plot.left(), titleTop, plot.width(), h), Qt::AlignCenter,
                           axis.title);
    }
}

void paintLegend(const PaintContext& c) {
    const QRectF& legend = c.layout.legend;
    if (legend.isEmpty())
        return;
    c.painter.setPen(QPen(Qt::black, 1));
    // The box is filled with the chart's background, so it covers grid or series lines under it.
    c.painter.setBrush(c.model.background);
    c.painter.drawRect(legend);
    c.painter.setFont(c.fonts.legend);
    QPointF at = legend.topLeft() + QPointF(4, 4);
    const bool horizontal = legendHorizontal(c.model.legend);
    for (const LegendItem& entry : c.model.legendItems()) {
        const QSizeF item = legendItemSize(c.fonts.legend, entry.title);
        const double middle = at.y() + item.height() / 2;
        if (entry.swatch == LegendItem::Swatch::Line) {
            // Flat ends: a wide line keeps to its swatch and clear of the text beside it.
            QPen pen(entry.colour, std::clamp(entry.lineWidth, 1, 6));
            pen.setCapStyle(Qt::FlatCap);
            c.painter.setPen(pen);
            c.painter.drawLine(QPointF(at.x(), middle), QPointF(at.x() + kSwatch, middle));
        } else {
            c.painter.setPen(QPen(entry.colour.darker(150), 1));
            c.painter.setBrush(entry.colour);
            // A 12×10 box centred on the entry's middle, 2 px in from each side of the swatch.
            c.painter.drawRect(QRectF(at.x() + 2, middle - 5, kSwatch - 4, 10));
        }
        c.painter.setPen(Qt::black);
        c.painter.drawText(
            QRectF(at.x() + kSwatch + 4, at.y(), item.width() - kSwatch - 4, item.height()),
            Qt::AlignLeft | Qt::AlignVCenter, entry.title);
        // Advances by the same spacing legendSize used, so entries fill the box it sized.
        if (horizontal)
            at.rx() += item.width() + 12;
        else
            at.ry() += item.height() + 2;
    }
}

} // namespace

// Labels are the multiples of step from the first at or above min to the last at or below max; a
// step of 1 on -0.5..4.5 gives 0..4. A non-positive step or a non-finite end gives no ticks.
std::vector<double> Scale::ticks() const {
    std::vector<double> values;
    if (!(step > 0) || !std::isfinite(min) || !std::isfinite(max))
        return values;
    // The small tolerance absorbs rounding: min 10 with step 5 gives 2 even if the division comes
    // out as 2.0000000001.
    const double first = std::ceil(min / step - 1e-9);
    for (std::size_t i = 0; i <= kMaxTicks; ++i) {
        const double value = (first + static_cast<double>(i)) * step;
        if (value > max + step * 1e-9)
            break;
        // Values within a billionth of a step of zero are written as 0, not as a tiny number or
        // -0.
        values.push_back(std::abs(value) < step * 1e-9 ? 0.0 : value);
    }
    return values;
}

ChartLayout ChartPainter::layout(const QSizeF& size) const {
    const Fonts fonts(model_);
    ChartLayout result;
    // A 6 px gap around the whole chart; a size smaller than the gaps gives an empty area, not a
    // negative one.
    QRectF area(kGap, kGap, std::max(0.0, size.width() - 2 * kGap),
                std::max(0.0, size.height() - 2 * kGap));

    if (model_.title.visible && !model_.title.text.isEmpty()) {
        const double h = lineHeight(fonts.title);
        result.title = QRectF(area.left(), area.top(), area.width(), h);
        area.setTop(area.top() + h + kGap);
    }

    // The legend takes a strip on its edge, and the rest of the chart shrinks by it plus a gap. At
    // the top or bottom it is centred across; at the left or right it sits at the top.
    const QSizeF legend = legendSize(model_, fonts.legend);
    if (!legend.isEmpty()) {
        switch (model_.legend.position) {
        case Edge::Top:
            result.legend = QRectF(area.center().x() - legend.width() / 2, area.top(),
                                   legend.width(), legend.height());
            area.setTop(area.top() + legend.height() + kGap);
            break;
        case Edge::Bottom:
            result.legend =
                QRectF(area.center().x() - legend.width() / 2, area.bottom() - legend.height(),
                       legend.width(), legend.height());
            area.setBottom(area.bottom() - legend.height() - kGap);
            break;
        case Edge::Left:
            result.legend = QRectF(area.left(), area.top(), legend.width(), legend.height());
            area.setLeft(area.left() + legend.width() + kGap);
            break;
        case Edge::Right:
            result.legend =
                QRectF(area.right() - legend.width(), area.top(), legend.width(), legend.height());
            area.setRight(area.right() - legend.width() - kGap);
            break;
        }
    }

    const Axis& left = model_.leftAxis;
    // A mark box is one line of the mark font plus padding; 4 px more keeps it clear of the plot's
    // edge.
    const double markHeight = lineHeight(fonts.mark) + kMarkPadding + 4;
    QRectF plot = area;
    plot.setBottom(plot.bottom() -
                   horizontalAxisDepth(model_.bottomAxis, fonts.bottomLabels, fonts.bottomTitle));
    plot.setTop(plot.top() + horizontalAxisDepth(model_.topAxis, fonts.topLabels, fonts.topTitle));
    if (left.visible) {
        double depth = kTick + 4;
        if (left.labelsVisible) {
            // The top label stands half above the plot; it must not be cut by the chart's edge.
            plot.setTop(std::max(plot.top(), area.top() - kGap + lineHeight(fonts.leftLabels) / 2));
            double widest = 0;
            // The plot's height is fixed by now (only its left edge moves after), so the labels
            // measured here are those of the value scale for that height.
            for (double tick : valueScale(model_, plot.height(), markHeight).ticks())
                widest = std::max(widest, textWidth(fonts.leftLabels, numberText(tick)));
            depth += widest;
        }
        if (!left.title.isEmpty())
            depth += lineHeight(fonts.leftTitle) + 2;
        plot.setLeft(plot.left() + depth);
    }
    // At least 1×1 px, so scales and mappings never divide by a zero plot.
    if (plot.width() < 1)
        plot.setWidth(1);
    if (plot.height() < 1)
        plot.setHeight(1);

    result.plot = plot;
    result.values = valueScale(model_, plot.height(), markHeight);
    // The left axis's own increment replaces the computed step only while it gives at most 200
    // steps.
    if (left.increment > 0 && (result.values.max - result.values.min) / left.increment <= kMaxTicks)
        result.values.step = left.increment;
    result.bottom = horizontalScale(model_, model_.bottomAxis, false, plot.width());
    result.top = horizontalScale(model_, model_.topAxis, true, plot.width());
    // Zoomed, each scale shows only its window's part, relabelled for the plot: about one label
    // per 40 px up the value axis and per 60 px across. Horizontal steps stay no smaller than the
    // bar unit of series on that axis.
    if (const ZoomWindow& z = model_.zoom; z.zoomed()) {
        result.values = narrowed(result.values, z.bottom, z.top, plot.height(), 40, 0);
        result.bottom = narrowed(result.bottom, z.left, z.right, plot.width(), 60,
                                 hasSeriesOn(model_, false) ? barUnit(model_, false) : 0);
        result.top = narrowed(result.top, z.left, z.right, plot.width(), 60,
                              hasSeriesOn(model_, true) ? barUnit(model_, true) : 0);
    }
    return result;
}

void ChartPainter::paint(QPainter& painter, const QRectF& area) const {
    painter.save();
    // A device's logical dpi sets the magnification: a 600-dpi printer gives 6.25, so an area 6250
    // px wide is laid out as 1000 logical pixels.
    const double dpi = painter.device() ? painter.device()->logicalDpiX() : kScreenDpi;
    const double zoom = dpi > 0 ? dpi / kScreenDpi : 1.0;
    painter.translate(area.topLeft());
    painter.scale(zoom, zoom);
    const QSizeF size(area.width() / zoom, area.height() / zoom);
    // The clip keeps every phase, marks and clamped labels included, inside this chart's own area
    // of the page or widget.
    painter.setClipRect(QRectF(QPointF(0, 0), size));
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    // Layout and painting both use the logical size, so positions agree with those zoomInto
    // computes for the widget.
    const PaintContext chart{painter, model_, Fonts(model_), layout(size), size};
    painter.fillRect(QRectF(QPointF(0, 0), size), model_.background);
    paintTitle(chart);
    paintGrid(chart);
    paintSeries(chart);
    paintMarks(chart);
    paintLeftAxis(chart);
    paintHorizontalAxis(chart, model_.bottomAxis, chart.layout.bottom, false,
                        chart.fonts.bottomLabels, chart.fonts.bottomTitle);
    paintHorizontalAxis(chart, model_.topAxis, chart.layout.top, true, chart.fonts.topLabels,
                        chart.fonts.topTitle);
    paintLegend(chart);
    // Undoes the translation, scaling, clip and render hints for the caller.
    painter.restore();
}

} // namespace platform::chart
