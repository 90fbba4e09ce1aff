#pragma once
// A prepared report: the template laid out into pages of lines (one placed band each) and cells
// (a rectangle on the sheet and the final text). Painting, printing and the file exports all work
// on it; a line's cells run from left to right, so exports that write rows and fields (CSV, a
// spreadsheet) take the lines as they are.

#include "platform/report/reporttemplate.h"

#include <QDateTime>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform::report {

// The value event: the text of a variable for a row of the data source (-1 in bands that belong
// to no row). Names arrive as the template writes them; programs compare them without regard to
// case. An invalid QVariant leaves the variable empty. Numbers are formatted by the cell.
using ValueEvent = std::function<QVariant(const QString& name, int row)>;

// The number n of a program's variable "Cell<n>" (without regard to case, n from 1 without leading
// zeros), or nothing for any other name.
std::optional<int> cellVariable(QStringView name);

// The moment of printing that a report's title shows: the system clock, unless a test has fixed it.
QDateTime printingTime();

// Fixes printingTime() for its lifetime, so that a test knows the date a command prints even
// when it runs across midnight.
class FixedPrintingTime {
public:
    explicit FixedPrintingTime(const QDateTime& moment);
    ~FixedPrintingTime();
    FixedPrintingTime(const FixedPrintingTime&) = delete;
    FixedPrintingTime& operator=(const FixedPrintingTime&) = delete;

private:
    std::optional<QDateTime> previous_;
};

// Variables the layer answers itself (compared without regard to case).
inline constexpr char kPageNumberVariable[] = "PAGE#";
inline constexpr char kPageCountVariable[] = "TOTALPAGES";

struct PreparedCell {
    QRectF rect; // on the sheet, mm from its top-left corner
    QString text;
    int cell = 0; // index of the template cell in its band
};

struct PreparedLine {
    int band = 0;     // index of the template band
    int row = -1;     // data row of a master data line, else -1
    double top = 0.0; // on the sheet, mm
    double height = 0.0;
    std::vector<PreparedCell> cells; // left to right

    QStringList texts() const; // of the cells, left to right
};

struct PreparedPage {
    std::vector<PreparedLine> lines; // top to bottom
};

class PreparedReport {
public:
    PreparedReport() = default;
    PreparedReport(ReportTemplate layout, std::vector<PreparedPage> pages);

    const ReportTemplate& layout() const { return *layout_; }
    const std::vector<PreparedPage>& pages() const { return pages_; }
    int pageCount() const { return static_cast<int>(pages_.size()); }

    const Band& bandOf(const PreparedLine& line) const { return layout_->bands[line.band]; }
    const Cell& cellOf(const PreparedLine& line, const PreparedCell& cell) const {
        return bandOf(line).cells[cell.cell];
    }

    // Every line of every page in order (title, headers, data rows, footers).
    template <typename Visit> void forEachLine(Visit&& visit) const {
        for (const PreparedPage& page : pages_) {
            for (const PreparedLine& line : page.lines)
                visit(line);
        }
    }

private:
    std::shared_ptr<const ReportTemplate> layout_ = std::make_shared<const ReportTemplate>();
    std::vector<PreparedPage> pages_;
};

// Lays the template out for rowCount rows of the data source: the report title at the top of the
// first page, page headers (below the title) and footers on every page, the column header before
// the first data row (and on every page when it reprints), one master data band per row, a new page
// whenever the next band would run into the page footer. Always gives at least one page.
PreparedReport prepareReport(const ReportTemplate& layout, int rowCount, const ValueEvent& values);

// The text a value takes in a cell with that number format.
QString formatValue(const QVariant& value, const QString& numberFormat);

} // namespace platform::report
