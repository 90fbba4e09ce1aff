#include "platform/report/preparedreport.h"

#include "platform/text/numbertext.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>

namespace platform::report {

QStringList PreparedLine::texts() const {
    QStringList result;
    result.reserve(static_cast<qsizetype>(cells.size()));
    for (const PreparedCell& cell : cells)
        result.append(cell.text);
    return result;
}

namespace {

// Bands that end within this distance of the page footer still fit (sums of heights in mm are
// not exact in binary floating point).
constexpr double kFitTolerance = 1e-6;

// What a segment of a cell's text is; the layer's own variables are told apart once per cell.
enum class SegmentKind { Literal, PageNumber, PageCount, Value };

struct Segment {
    QString text;
    bool variable = false;
    SegmentKind kind = SegmentKind::Literal;
};

// "Стр. [PAGE#] из [TOTALPAGES]" -> literal, variable, literal, variable. A bracket without its
// partner, or an empty pair, stays literal text.
std::vector<Segment> parseText(const QString& text, bool expressions) {
    std::vector<Segment> segments;
    qsizetype from = 0;
    while (expressions) {
        const qsizetype open = text.indexOf(QLatin1Char('['), from);
        const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char(']'), open + 1);
        if (close < 0)
            break;
        const QString name = text.mid(open + 1, close - open - 1).trimmed();
        if (name.isEmpty()) {
            segments.push_back({text.mid(from, close + 1 - from), false});
        } else {
            if (open > from)
                segments.push_back({text.mid(from, open - from), false});
            segments.push_back({name, true});
        }
        from = close + 1;
    }
    if (from < text.size() || segments.empty())
        segments.push_back({text.mid(from), false});
    return segments;
}

bool isNumber(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// Decimals of a format "0", "0.0", "0.00", ...; nullopt for anything else.
std::optional<int> decimalsOf(const QString& numberFormat) {
    static const QRegularExpression pattern(QStringLiteral("^0+(?:\\.(0+))?$"));
    const QRegularExpressionMatch match = pattern.match(numberFormat);
    if (!match.hasMatch())
        return std::nullopt;
    return static_cast<int>(match.capturedLength(1));
}

// One cell of a band, parsed once for the whole report.
struct CellPlan {
    int index = 0;
    std::vector<Segment> segments;
    std::optional<int> decimals; // of the cell's number format
};

SegmentKind kindOf(const Segment& segment) {
    if (!segment.variable)
        return SegmentKind::Literal;
    if (segment.text.compare(QLatin1String(kPageNumberVariable), Qt::CaseInsensitive) == 0)
        return SegmentKind::PageNumber;
    if (segment.text.compare(QLatin1String(kPageCountVariable), Qt::CaseInsensitive) == 0)
        return SegmentKind::PageCount;
    return SegmentKind::Value;
}

struct BandPlan {
    std::vector<CellPlan> cells; // left to right
};

BandPlan planBand(const Band& band) {
    BandPlan plan;
    for (int i = 0; i < static_cast<int>(band.cells.size()); ++i) {
        CellPlan cell{i, parseText(band.cells[i].text, band.cells[i].expressions),
                      decimalsOf(band.cells[i].numberFormat)};
        for (Segment& segment : cell.segments)
            segment.kind = kindOf(segment);
        plan.cells.push_back(std::move(cell));
    }
    std::stable_sort(
        plan.cells.begin(), plan.cells.end(), [&](const CellPlan& a, const CellPlan& b) {
            const QRectF& ra = band.cells[a.index].geometry;
            const QRectF& rb = band.cells[b.index].geometry;
            return ra.left() != rb.left() ? ra.left() < rb.left() : ra.top() < rb.top();
        });
    return plan;
}

// Places bands on pages from their heights alone. The bands of a report follow each other in
// steps: the column headers first, then the master data bands of each row. A page holds the steps
// from its first one on while they fit; so a page is known by its first step, and laying it out
// again from there gives exactly the lines it had.
class Paginator {
public:
    explicit Paginator(const ReportTemplate& layout)
        : layout_(layout), area_(layout.page.printableArea()) {
        double footerHeight = 0.0;
        for (int i = 0; i < static_cast<int>(layout.bands.size()); ++i) {
            switch (layout.bands[i].kind) {
            case BandKind::ColumnHeader:
                headers_.push_back(i);
                break;
            case BandKind::MasterData:
                masters_.push_back(i);
                break;
            case BandKind::PageFooter:
                footerHeight += layout.bands[i].height;
                break;
            default:
                break;
            }
        }
        bodyBottom_ = area_.bottom() - footerHeight;
    }

    std::int64_t steps(int rowCount) const {
        return static_cast<std::int64_t>(headers_.size()) +
               std::int64_t{rowCount} * static_cast<std::int64_t>(masters_.size());
    }

    // The first step of every page.
    std::vector<std::int64_t> pageStarts(int rowCount) const {
        std::vector<std::int64_t> starts{0};
        const std::int64_t last = steps(rowCount);
        for (std::int64_t next = layPage(0, 0, last, nullptr); next < last;
             next = layPage(static_cast<int>(starts.size()) - 1, next, last, nullptr))
            starts.push_back(next);
        return starts;
    }

    // Lays out page `page` (0-based), which begins with step `first`, adding its lines to `lines`
    // when given. Gives the step the next page begins with (`last` when none is left).
    std::int64_t layPage(int page, std::int64_t first, std::int64_t last,
                         std::vector<PreparedLine>* lines) const {
        double y = area_.top();
        const auto put = [&](int band, int row) {
            const double height = layout_.bands[band].height;
            if (lines)
                lines->push_back(PreparedLine{band, row, y, height, {}});
            y += height;
        };
        // The first page opens with the report title, above the page header.
        if (page == 0)
            forEachBand(BandKind::ReportTitle, [&](int band) { put(band, -1); });
        forEachBand(BandKind::PageHeader, [&](int band) { put(band, -1); });
        const double bodyTop = y;
        // A page that begins with data (its band did not fit on the page before) repeats the
        // column headers that reprint.
        if (page > 0 && first < last && isMaster(first)) {
            for (const int header : headers_) {
                if (layout_.bands[header].reprintOnNewPage)
                    put(header, -1);
            }
        }
        std::int64_t step = first;
        for (; step < last; ++step) {
            const auto [band, row] = bandAt(step);
            // A band taller than an empty page still goes on one page of its own, and the first
            // band of a page goes on it whatever precedes it there.
            if (step > first && y + layout_.bands[band].height > bodyBottom_ + kFitTolerance &&
                y > bodyTop + kFitTolerance)
                break;
            put(band, row);
        }
        y = bodyBottom_;
        forEachBand(BandKind::PageFooter, [&](int band) { put(band, -1); });
        return step;
    }

private:
    template <typename Act> void forEachBand(BandKind kind, Act&& act) const {
        for (int i = 0; i < static_cast<int>(layout_.bands.size()); ++i) {
            if (layout_.bands[i].kind == kind)
                act(i);
        }
    }

    bool isMaster(std::int64_t step) const {
        return step >= static_cast<std::int64_t>(headers_.size());
    }

    // The band and the data row (-1 for a header) of a step.
    std::pair<int, int> bandAt(std::int64_t step) const {
        const auto headers = static_cast<std::int64_t>(headers_.size());
        if (step < headers)
            return {headers_[static_cast<std::size_t>(step)], -1};
        const auto masters = static_cast<std::int64_t>(masters_.size());
        return {masters_[static_cast<std::size_t>((step - headers) % masters)],
                static_cast<int>((step - headers) / masters)};
    }

    const ReportTemplate& layout_;
    QRectF area_;
    double bodyBottom_ = 0.0;
    std::vector<int> headers_; // column header bands, in template order
    std::vector<int> masters_; // master data bands, in template order
};

} // namespace

namespace {
std::optional<QDateTime> fixedPrintingTime;
} // namespace

QDateTime printingTime() {
    return fixedPrintingTime ? *fixedPrintingTime : QDateTime::currentDateTime();
}

FixedPrintingTime::FixedPrintingTime(const QDateTime& moment) : previous_(fixedPrintingTime) {
    fixedPrintingTime = moment;
}

FixedPrintingTime::~FixedPrintingTime() {
    fixedPrintingTime = previous_;
}

std::optional<int> cellVariable(QStringView name) {
    static const QLatin1String prefix("Cell");
    if (!name.startsWith(prefix, Qt::CaseInsensitive))
        return std::nullopt;
    const QStringView digits = name.mid(prefix.size());
    if (digits.isEmpty() || digits.size() > 9 || digits.front() == QLatin1Char('0'))
        return std::nullopt;
    int number = 0;
    for (const QChar digit : digits) {
        if (digit < QLatin1Char('0') || digit > QLatin1Char('9'))
            return std::nullopt;
        number = number * 10 + (digit.unicode() - u'0');
    }
    return number;
}

namespace {

// formatValue with the format's decimals and the locale's separator already known.
QString formatValue(const QVariant& value, std::optional<int> decimals, const QString& separator) {
    if (!value.isValid() || value.isNull())
        return {};
    if (!isNumber(value))
        return value.toString();
    if (decimals) {
        QString text = QString::number(value.toDouble(), 'f', *decimals);
        return text.replace(QLatin1Char('.'), separator);
    }
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return text::formatGeneral(value.toDouble());
    return value.toString();
}

} // namespace

QString formatValue(const QVariant& value, const QString& numberFormat) {
    return formatValue(value, decimalsOf(numberFormat), text::decimalSeparator());
}

struct PreparedReport::Plan {
    explicit Plan(const ReportTemplate& report) : layout(report), paginator(layout) {}

    int pageCount() const { return static_cast<int>(pageStarts.size()); }

    std::vector<PreparedLine> placedLines(int page) const {
        std::vector<PreparedLine> lines;
        const auto p = static_cast<std::size_t>(page);
        paginator.layPage(page, pageStarts[p],
                          p + 1 < pageStarts.size() ? pageStarts[p + 1] : steps, &lines);
        return lines;
    }

    PreparedPage makePage(int index) const {
        PreparedPage page{placedLines(index)};
        const QString pageNumber = QString::number(index + 1);
        const QString pages = QString::number(pageCount());
        const double left = layout.page.printableArea().left();
        for (PreparedLine& line : page.lines) {
            const Band& band = layout.bands[line.band];
            line.cells.reserve(band.cells.size());
            for (const CellPlan& cellPlan : bands[line.band].cells) {
                const Cell& cell = band.cells[cellPlan.index];
                QString text;
                for (const Segment& segment : cellPlan.segments) {
                    switch (segment.kind) {
                    case SegmentKind::Literal:
                        text += segment.text;
                        break;
                    case SegmentKind::PageNumber:
                        text += pageNumber;
                        break;
                    case SegmentKind::PageCount:
                        text += pages;
                        break;
                    case SegmentKind::Value:
                        if (values)
                            text += formatValue(values(segment.text, line.row), cellPlan.decimals,
                                                separator);
                        break;
                    }
                }
                const QRectF rect(left + cell.geometry.left(), line.top + cell.geometry.top(),
                                  cell.geometry.width(), cell.geometry.height());
                line.cells.push_back(PreparedCell{rect, std::move(text), cellPlan.index});
            }
        }
        return page;
    }

    ReportTemplate layout;
    Paginator paginator; // over `layout`
    std::vector<BandPlan> bands;
    ValueEvent values;
    QString separator; // the locale's decimal separator when the report was prepared
    std::int64_t steps = 0;
    std::vector<std::int64_t> pageStarts; // the first step of each page

    // The pages kept: the first one, made at once, and the two made last.
    struct Made {
        int index = -1;
        PreparedPage page;
    };
    Made first;
    mutable std::array<Made, 2> recent;
    mutable std::size_t nextRecent = 0;
};

PreparedReport::PreparedReport() = default;

PreparedReport::PreparedReport(std::shared_ptr<const Plan> plan) : plan_(std::move(plan)) {}

const ReportTemplate& PreparedReport::layout() const {
    static const ReportTemplate none;
    return plan_ ? plan_->layout : none;
}

int PreparedReport::pageCount() const {
    return plan_ ? plan_->pageCount() : 0;
}

std::vector<PreparedLine> PreparedReport::placedLines(int page) const {
    if (page < 0 || page >= pageCount())
        return {};
    return plan_->placedLines(page);
}

const PreparedPage& PreparedReport::page(int index) const {
    static const PreparedPage none;
    if (index < 0 || index >= pageCount())
        return none;
    const Plan& plan = *plan_;
    if (index == plan.first.index)
        return plan.first.page;
    for (const Plan::Made& made : plan.recent) {
        if (made.index == index)
            return made.page;
    }
    Plan::Made& made = plan.recent[plan.nextRecent];
    plan.nextRecent = (plan.nextRecent + 1) % plan.recent.size();
    made.page = plan.makePage(index);
    made.index = index;
    return made.page;
}

const PreparedPage& ReportPages::at(std::size_t page) const {
    if (page >= size())
        throw std::out_of_range("ReportPages::at: no such page");
    return report_.page(static_cast<int>(page));
}

PreparedReport prepareReport(const ReportTemplate& layout, int rowCount, ValueEvent values) {
    auto plan = std::make_shared<PreparedReport::Plan>(layout);
    plan->bands.reserve(layout.bands.size());
    for (const Band& band : layout.bands)
        plan->bands.push_back(planBand(band));
    plan->values = std::move(values);
    plan->separator = text::decimalSeparator();
    plan->steps = plan->paginator.steps(std::max(rowCount, 0));
    plan->pageStarts = plan->paginator.pageStarts(std::max(rowCount, 0));
    plan->first = {0, plan->makePage(0)};
    return PreparedReport(std::move(plan));
}

} // namespace platform::report
