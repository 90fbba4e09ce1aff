#pragma once
// What a chart shows, apart from any widget: its series (bars with a colour per bar, lines),
// axes, legend and title. The forms fill a model through the Chart widget; the painter draws it on
// a screen, a printer page or a picture.

#include <QColor>
#include <QFont>
#include <QString>
#include <memory>
#include <vector>

namespace platform::chart {

// Value marks: the number written beside a bar or a point.
struct Marks {
    bool visible = false;
    bool framed = true; // a box around the text
    int every = 1;      // a mark on every n-th point (the first point, point n, point 2n, ...)
};

class Series {
public:
    enum class Kind { Bar, Line };

    virtual ~Series() = default;
    virtual Kind kind() const = 0;
    virtual void clear() = 0;
    virtual std::size_t count() const = 0;

    QString title;             // the text of the series' legend entry
    bool shownInLegend = true; // listed in the legend
    QColor colour = Qt::blue;  // colour of the line, or of a bar added without its own colour
    Marks marks;
    bool onTopAxis = false; // x values are measured on the top axis instead of the bottom one
};

struct Bar {
    double x = 0;
    double value = 0;
    QColor colour;
};

class BarSeries final : public Series {
public:
    Kind kind() const override { return Kind::Bar; }
    void clear() override { bars.clear(); }
    std::size_t count() const override { return bars.size(); }

    // The next bar at x = its index.
    void add(double value, const QColor& barColour);
    void add(double value) { add(value, colour); }
    void addXY(double x, double value, const QColor& barColour);

    // Bars grow from this value; without it from the bottom of the value axis.
    bool hasOrigin = false;
    double origin = 0;

    std::vector<Bar> bars;
};

struct LinePoint {
    double x = 0;
    double y = 0;
};

class LineSeries final : public Series {
public:
    LineSeries() { colour = Qt::black; }
    Kind kind() const override { return Kind::Line; }
    void clear() override { points.clear(); }
    std::size_t count() const override { return points.size(); }

    // The next point at x = its index.
    void add(double y) { points.push_back({static_cast<double>(points.size()), y}); }
    void addXY(double x, double y) { points.push_back({x, y}); }

    int width = 1; // pen width in pixels

    std::vector<LinePoint> points;
};

struct Axis {
    bool visible = true;
    QString title;
    bool labelsVisible = true;
    bool gridVisible = false;
    double increment = 0; // distance between labels; 0 picks one that fits
    QFont labelFont;      // the chart's font unless set
    QColor labelColour = Qt::black;
    QFont titleFont;
};

enum class Edge { Top, Bottom, Left, Right };

// A legend entry drawn from its own colour rather than from a series: what a colour of some bars
// means when one series draws bars of several colours, say.
struct LegendItem {
    enum class Swatch { Box, Line };
    QString title;
    QColor colour;
    Swatch swatch = Swatch::Box;
    int lineWidth = 1; // of a Line swatch, in pixels

    bool operator==(const LegendItem&) const = default;
};

struct Legend {
    bool visible = true;
    Edge position = Edge::Right;
    bool reversed = false; // last series first
    QFont font;
    std::vector<LegendItem> items; // listed before the series' entries
};

struct ChartTitle {
    bool visible = true;
    QString text;
    QFont font;
    QColor colour = Qt::black;
};

// The part of the chart's scales shown after zooming in: fractions of the whole ranges, from left
// to right and from bottom to top. The whole chart is 0..1 both ways.
struct ZoomWindow {
    double left = 0;
    double right = 1;
    double bottom = 0;
    double top = 1;
    bool zoomed() const { return left > 0 || right < 1 || bottom > 0 || top < 1; }
};

class ChartModel {
public:
    ChartModel();
    Q_DISABLE_COPY(ChartModel)

    BarSeries& addBarSeries();
    LineSeries& addLineSeries();
    const std::vector<std::unique_ptr<Series>>& series() const { return series_; }
    void clearSeries(); // the points of every series; the series stay

    // The series listed in the legend, in the legend's order.
    std::vector<const Series*> legendEntries() const;
    // Everything the legend lists, as it is drawn: its own items, then the series' entries.
    std::vector<LegendItem> legendItems() const;

    QColor background = Qt::white;
    QFont font; // default for every text that sets no font of its own
    ChartTitle title;
    Legend legend;
    Axis leftAxis;
    Axis bottomAxis;
    Axis topAxis;
    ZoomWindow zoom; // applies to every axis

private:
    std::vector<std::unique_ptr<Series>> series_;
};

} // namespace platform::chart
