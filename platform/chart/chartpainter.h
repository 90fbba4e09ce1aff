#pragma once
// Lays out and paints a chart model: title, legend, axes with labels and titles, bars, lines and
// value marks. Sizes are logical pixels (96 per inch); on a printer or picture of another
// resolution the whole drawing is scaled, so a chart looks the same on paper as on screen.

#include "platform/chart/chartmodel.h"

#include <QRectF>
#include <QSizeF>
#include <vector>

class QPainter;

namespace platform::chart {

// One axis scale: the range it shows and the distance between its labels.
struct Scale {
    double min = 0;
    double max = 1;
    double step = 1;
    std::vector<double> ticks() const; // the labelled values from min to max
};

struct ChartLayout {
    QRectF title;
    QRectF legend;
    QRectF plot;  // the area inside the axes
    Scale values; // vertical (left) axis, shared by every series
    Scale bottom;
    Scale top;
};

class ChartPainter {
public:
    explicit ChartPainter(const ChartModel& model) : model_(model) {}

    ChartLayout layout(const QSizeF& size) const;
    void paint(QPainter& painter, const QRectF& area) const;

private:
    const ChartModel& model_;
};

} // namespace platform::chart
