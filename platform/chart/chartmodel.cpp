/*
 * Fills a ChartModel and answers questions about it. The model owns its series through unique_ptr
 * and hands out references to them. Those references stay valid as more series are added, because
 * only the pointers move when the vector grows. Legend entries are not stored: they are built from
 * the series each time they are asked for.
 */
#include "platform/chart/chartmodel.h"

#include <algorithm>

namespace platform::chart {

void BarSeries::add(double value, const QColor& barColour) {
    // The x is the count before the push. The first add gives x = 0, the next 1, and so on, even
    // after bars that addXY placed elsewhere.
    bars.push_back({static_cast<double>(bars.size()), value, barColour});
}

void BarSeries::addXY(double x, double value, const QColor& barColour) {
    bars.push_back({x, value, barColour});
}

ChartModel::ChartModel() {
    // By default the left axis draws horizontal grid lines and the top axis is hidden.
    leftAxis.gridVisible = true;
    topAxis.visible = false;
}

BarSeries& ChartModel::addBarSeries() {
    auto series = std::make_unique<BarSeries>();
    BarSeries& added = *series;
    series_.push_back(std::move(series));
    return added;
}

LineSeries& ChartModel::addLineSeries() {
    auto series = std::make_unique<LineSeries>();
    LineSeries& added = *series;
    series_.push_back(std::move(series));
    return added;
}

void ChartModel::clearSeries() {
    for (const auto& series : series_)
        series->clear();
}

std::vector<const Series*> ChartModel::legendEntries() const {
    std::vector<const Series*> entries;
    for (const auto& series : series_) {
        if (series->shownInLegend)
            entries.push_back(series.get());
    }
    if (legend.reversed)
        std::reverse(entries.begin(), entries.end());
    return entries;
}

std::vector<LegendItem> ChartModel::legendItems() const {
    // The legend's own items come first, then one entry per listed series. Line series get a line
    // swatch of their pen width; bars get a box.
    std::vector<LegendItem> items = legend.items;
    for (const Series* series : legendEntries()) {
        LegendItem item{series->title, series->colour};
        if (series->kind() == Series::Kind::Line) {
            item.swatch = LegendItem::Swatch::Line;
            item.lineWidth = static_cast<const LineSeries*>(series)->width;
        }
        items.push_back(item);
    }
    return items;
}

} // namespace platform::chart
