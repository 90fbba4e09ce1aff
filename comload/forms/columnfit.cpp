#include "comload/forms/columnfit.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QRegularExpression>
#include <QSet>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <algorithm>
#include <numeric>

namespace comload {

namespace {

// Rows measured at most, spread over the table: a long table repeats the shapes of its values.
constexpr int kMeasuredRows = 2000;

// Each column between its `lower` and `upper` width, sharing what the grid has beyond the lower
// widths in proportion to what the columns lack.
std::vector<int> between(const std::vector<int>& lower, const std::vector<int>& upper,
                         int available) {
    long long least = 0, lacking = 0;
    for (std::size_t i = 0; i < lower.size(); ++i) {
        least += lower[i];
        lacking += upper[i] - lower[i];
    }
    const long long room = std::max(0LL, available - least);
    std::vector<int> widths;
    for (std::size_t i = 0; i < lower.size(); ++i) {
        const long long lacks = upper[i] - lower[i];
        const long long share = lacking > 0 ? lacks * room / lacking : 0;
        widths.push_back(lower[i] + static_cast<int>(std::min(share, lacks)));
    }
    return widths;
}

int sum(const std::vector<int>& widths) {
    return std::accumulate(widths.begin(), widths.end(), 0);
}

} // namespace

std::vector<int> sharedWidths(const std::vector<ColumnNeed>& needs, int available) {
    std::vector<int> whole, reduced, least;
    for (const ColumnNeed& need : needs) {
        whole.push_back(need.whole);
        reduced.push_back(need.reduced);
        least.push_back(need.least);
    }
    if (whole.empty())
        return whole;
    const int rest = available - sum(whole);
    if (rest >= 0) {
        const int count = static_cast<int>(whole.size());
        for (int& width : whole)
            width += rest / count;
        whole.back() += rest % count;
        return whole;
    }
    if (sum(reduced) <= available)
        return between(reduced, whole, available);
    return between(least, reduced, available); // the least widths when even they do not fit
}

std::vector<int> keptWidths(const std::vector<ColumnNeed>& needs, const std::vector<int>& current,
                            int available) {
    if (needs.empty() || needs.size() != current.size())
        return sharedWidths(needs, available);
    // In proportion to the current widths, filling the grid.
    const long long total = std::max(1, sum(current));
    std::vector<int> widths;
    int used = 0;
    for (std::size_t i = 0; i < current.size(); ++i) {
        const int width = i + 1 == current.size()
                              ? available - used
                              : static_cast<int>((std::max(1, current[i]) * available + total / 2) /
                                                 total); // rounded: no drift into the last column
        widths.push_back(width);
        used += width;
    }
    long long deficit = 0, surplus = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        deficit += std::max(0, needs[i].whole - widths[i]);
        surplus += std::max(0, widths[i] - needs[i].whole);
    }
    if (deficit == 0)
        return widths;
    if (surplus < deficit)
        return sharedWidths(needs, available);
    // The short columns get their need, the wide ones give in proportion to what they spare.
    long long given = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        const int spare = widths[i] - needs[i].whole;
        if (spare < 0) {
            widths[i] = needs[i].whole;
        } else if (spare > 0) {
            const auto gives = static_cast<int>(spare * deficit / surplus);
            widths[i] -= gives;
            given += gives;
        }
    }
    // What the divisions left over, a pixel at a time from the columns that still spare one.
    for (std::size_t i = 0; given < deficit && i < widths.size(); ++i) {
        for (; given < deficit && widths[i] > needs[i].whole; ++given)
            --widths[i];
    }
    return widths;
}

namespace {

struct Shown {
    std::vector<int> columns;
    std::vector<ColumnNeed> needs;
    std::vector<int> widths;
};

// The longest word of a title, as the title row draws it (the title row grows for the words that
// wrap; the sort mark, on one column at a time, may cover a word's end).
int titleNeed(const QTableView& grid, int column) {
    const QHeaderView* titles = grid.horizontalHeader();
    const QString title =
        grid.model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    const QFontMetrics metrics(titles->font());
    int word = 0;
    static const QRegularExpression kBlanks(QStringLiteral("\\s+"));
    for (const QString& part : title.split(kBlanks, Qt::SkipEmptyParts))
        word = std::max(word, metrics.horizontalAdvance(part));
    const int margin = titles->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, titles);
    return word + 2 * margin + 2;
}

// The widest value of a column as the grid draws it; values of one shape (digits apart) are
// measured once.
int valuesNeed(const QTableView& grid, int column) {
    const QAbstractItemModel* model = grid.model();
    QStyleOptionViewItem option;
    option.initFrom(&grid);
    option.font = grid.font();
    option.widget = &grid;
    static const QRegularExpression kDigits(QStringLiteral("\\d"));
    QSet<QString> shapes;
    const int rows = model->rowCount();
    const int step = std::max(1, rows / kMeasuredRows);
    int width = 0;
    for (int r = 0; r < rows; r += step) {
        const QModelIndex index = model->index(r, column);
        const QString shape =
            index.data(Qt::DisplayRole).toString().replace(kDigits, QStringLiteral("0"));
        if (shapes.contains(shape))
            continue;
        shapes.insert(shape);
        width = std::max(width, grid.itemDelegateForIndex(index)->sizeHint(option, index).width());
    }
    return width + (grid.showGrid() ? 1 : 0);
}

Shown measure(const QTableView& grid, const std::vector<bool>& freeText) {
    Shown shown;
    const QAbstractItemModel* model = grid.model();
    for (int c = 0; model && c < model->columnCount(); ++c) {
        if (grid.isColumnHidden(c))
            continue;
        // No column is narrower than the title row allows.
        const int narrowest = grid.horizontalHeader()->minimumSectionSize();
        const int title = std::max(narrowest, titleNeed(grid, c));
        const int values = std::max(narrowest, valuesNeed(grid, c));
        const int whole = std::max(title, values);
        const bool free = c < static_cast<int>(freeText.size()) && freeText[c];
        shown.columns.push_back(c);
        if (free)
            shown.needs.push_back({whole, title, std::min(title, values)});
        else
            shown.needs.push_back({whole, whole, values});
        shown.widths.push_back(grid.horizontalHeader()->sectionSize(c));
    }
    return shown;
}

void apply(QTableView& grid, const Shown& shown, const std::vector<int>& widths) {
    QHeaderView* titles = grid.horizontalHeader();
    for (std::size_t i = 0; i < shown.columns.size(); ++i)
        titles->resizeSection(shown.columns[i], widths[i]);
}

} // namespace

std::vector<ColumnNeed> columnNeeds(const QTableView& grid, const std::vector<bool>& freeText) {
    return measure(grid, freeText).needs;
}

void shareColumnWidths(QTableView& grid, const std::vector<bool>& freeText) {
    const Shown shown = measure(grid, freeText);
    apply(grid, shown, sharedWidths(shown.needs, grid.viewport()->width()));
}

void keepValuesWhole(QTableView& grid, const std::vector<bool>& freeText) {
    // A grid never laid out has no width of its own yet; it is fitted when it gets one.
    if (!grid.isVisible() && !grid.testAttribute(Qt::WA_Resized))
        return;
    const Shown shown = measure(grid, freeText);
    apply(grid, shown, keptWidths(shown.needs, shown.widths, grid.viewport()->width()));
}

} // namespace comload
