#include "platform/report/preparedreport.h"

#include "platform/text/numbertext.h"

#include <QRegularExpression>
#include <algorithm>
#include <optional>
#include <utility>

namespace platform::report {

QStringList PreparedLine::texts() const {
    QStringList result;
    result.reserve(static_cast<qsizetype>(cells.size()));
    for (const PreparedCell& cell : cells)
        result.append(cell.text);
    return result;
}

PreparedReport::PreparedReport(ReportTemplate layout, std::vector<PreparedPage> pages)
    : layout_(std::make_shared<const ReportTemplate>(std::move(layout))), pages_(std::move(pages)) {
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

// Places bands on pages; texts are filled in afterwards, when the page count is known.
class Paginator {
public:
    explicit Paginator(const ReportTemplate& layout)
        : layout_(layout), area_(layout.page.printableArea()) {
        double footerHeight = 0.0;
        forEachBand(BandKind::PageFooter,
                    [&](int band) { footerHeight += layout.bands[band].height; });
        bodyBottom_ = area_.bottom() - footerHeight;
    }

    std::vector<PreparedPage> run(int rowCount) {
        startPage(true);
        placeAll(BandKind::ColumnHeader, -1);
        for (int row = 0; row < rowCount; ++row)
            placeAll(BandKind::MasterData, row);
        endPage();
        return std::move(pages_);
    }

private:
    template <typename Act> void forEachBand(BandKind kind, Act&& act) const {
        for (int i = 0; i < static_cast<int>(layout_.bands.size()); ++i) {
            if (layout_.bands[i].kind == kind)
                act(i);
        }
    }

    void placeAll(BandKind kind, int row) {
        forEachBand(kind, [&](int band) { place(band, row); });
    }

    void place(int band, int row) {
        const double height = layout_.bands[band].height;
        // A band taller than an empty page still goes on one page of its own.
        if (y_ + height > bodyBottom_ + kFitTolerance && y_ > bodyTop_ + kFitTolerance) {
            endPage();
            startPage();
            if (layout_.bands[band].kind == BandKind::MasterData) {
                forEachBand(BandKind::ColumnHeader, [&](int header) {
                    if (layout_.bands[header].reprintOnNewPage)
                        put(header, -1);
                });
            }
        }
        put(band, row);
    }

    void put(int band, int row) {
        const double height = layout_.bands[band].height;
        pages_.back().lines.push_back(PreparedLine{band, row, y_, height, {}});
        y_ += height;
    }

    // The first page opens with the report title, above the page header.
    void startPage(bool first = false) {
        pages_.emplace_back();
        y_ = area_.top();
        if (first)
            forEachBand(BandKind::ReportTitle, [&](int band) { put(band, -1); });
        forEachBand(BandKind::PageHeader, [&](int band) { put(band, -1); });
        bodyTop_ = y_;
    }

    void endPage() {
        y_ = bodyBottom_;
        forEachBand(BandKind::PageFooter, [&](int band) { put(band, -1); });
    }

    const ReportTemplate& layout_;
    QRectF area_;
    double bodyBottom_ = 0.0;
    double bodyTop_ = 0.0;
    double y_ = 0.0;
    std::vector<PreparedPage> pages_;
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

PreparedReport prepareReport(const ReportTemplate& layout, int rowCount, const ValueEvent& values) {
    std::vector<PreparedPage> pages = Paginator(layout).run(std::max(rowCount, 0));

    std::vector<BandPlan> plans;
    plans.reserve(layout.bands.size());
    for (const Band& band : layout.bands)
        plans.push_back(planBand(band));

    const QString pageCount = QString::number(pages.size());
    const QString separator = text::decimalSeparator();
    const double left = layout.page.printableArea().left();
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const QString pageNumber = QString::number(p + 1);
        for (PreparedLine& line : pages[p].lines) {
            const Band& band = layout.bands[line.band];
            line.cells.reserve(band.cells.size());
            for (const CellPlan& plan : plans[line.band].cells) {
                const Cell& cell = band.cells[plan.index];
                QString text;
                for (const Segment& segment : plan.segments) {
                    switch (segment.kind) {
                    case SegmentKind::Literal:
                        text += segment.text;
                        break;
                    case SegmentKind::PageNumber:
                        text += pageNumber;
                        break;
                    case SegmentKind::PageCount:
                        text += pageCount;
                        break;
                    case SegmentKind::Value:
                        if (values)
                            text += formatValue(values(segment.text, line.row), plan.decimals,
                                                separator);
                        break;
                    }
                }
                const QRectF rect(left + cell.geometry.left(), line.top + cell.geometry.top(),
                                  cell.geometry.width(), cell.geometry.height());
                line.cells.push_back(PreparedCell{rect, std::move(text), plan.index});
            }
        }
    }
    return PreparedReport(layout, std::move(pages));
}

} // namespace platform::report
