#pragma once
// A prepared report: the template laid out into pages of lines (one placed band each) and cells
// (a rectangle on the sheet and the final text). Painting, printing and the file exports all work
// on it; a line's cells run from left to right, so exports that write rows and fields (CSV, a
// spreadsheet) take the lines as they are.
//
// Which bands each page holds, and so the number of pages, follows from the bands' heights alone
// and is known as soon as the report is prepared. The texts of a page are made from the value
// event when the page is asked for; the report keeps its first page and the two pages made last,
// no more, and the preview, the printer and the exports go page by page, so that a report of any
// length costs about the memory of a few pages. What the value event reads must therefore
// outlive the report.

#include "platform/report/reporttemplate.h"

#include <QDateTime>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>
#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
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
    Q_DISABLE_COPY(FixedPrintingTime)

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

class ReportPages;

class PreparedReport {
public:
    PreparedReport(); // no pages

    const ReportTemplate& layout() const;
    int pageCount() const;
    // The page (0-based) with its texts; an empty page outside the report. The first page is made
    // when the report is prepared, the others when asked for; what this gives stays valid until
    // two other pages have been made (the first page stays while the report does).
    const PreparedPage& page(int page) const;
    // The lines of a page as placed, without their cells: no value is asked for.
    std::vector<PreparedLine> placedLines(int page) const;
    ReportPages pages() const;

    const Band& bandOf(const PreparedLine& line) const { return layout().bands[line.band]; }
    const Cell& cellOf(const PreparedLine& line, const PreparedCell& cell) const {
        return bandOf(line).cells[cell.cell];
    }

    // Every line of every page in order (title, headers, data rows, footers), page by page.
    template <typename Visit> void forEachLine(Visit&& visit) const {
        for (int p = 0; p < pageCount(); ++p) {
            for (const PreparedLine& line : page(p).lines)
                visit(line);
        }
    }

private:
    friend PreparedReport prepareReport(const ReportTemplate&, int, ValueEvent);
    struct Plan;
    explicit PreparedReport(std::shared_ptr<const Plan> plan);

    std::shared_ptr<const Plan> plan_; // shared by the copies of a report
};

// The pages of a report as a sequence, each one made when it is read (see PreparedReport::page()).
class ReportPages {
public:
    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = PreparedPage;
        using difference_type = std::ptrdiff_t;
        using reference = const PreparedPage&;
        using pointer = const PreparedPage*;
        iterator() = default;
        const PreparedPage& operator*() const { return report_->page(page_); }
        iterator& operator++() {
            ++page_;
            return *this;
        }
        iterator operator++(int) { return iterator(report_, page_++); }
        bool operator==(const iterator& other) const { return page_ == other.page_; }

    private:
        friend class ReportPages;
        iterator(const PreparedReport* report, int page) : report_(report), page_(page) {}
        const PreparedReport* report_ = nullptr;
        int page_ = 0;
    };

    explicit ReportPages(PreparedReport report) : report_(std::move(report)) {}

    std::size_t size() const { return static_cast<std::size_t>(report_.pageCount()); }
    bool empty() const { return size() == 0; }
    const PreparedPage& operator[](std::size_t page) const {
        return report_.page(static_cast<int>(page));
    }
    const PreparedPage& at(std::size_t page) const; // throws std::out_of_range past the last page
    const PreparedPage& front() const { return at(0); }
    const PreparedPage& back() const { return at(size() - 1); }
    iterator begin() const { return iterator(&report_, 0); }
    iterator end() const { return iterator(&report_, report_.pageCount()); }

private:
    PreparedReport report_; // a copy: the pages of a report that is gone can still be read
};

inline ReportPages PreparedReport::pages() const {
    return ReportPages(*this);
}

// Lays the template out for rowCount rows of the data source: the report title at the top of the
// first page, page headers (below the title) and footers on every page, the column header before
// the first data row (and on every page when it reprints), one master data band per row, a new page
// whenever the next band would run into the page footer. Always gives at least one page.
PreparedReport prepareReport(const ReportTemplate& layout, int rowCount, ValueEvent values);

// The text a value takes in a cell with that number format.
QString formatValue(const QVariant& value, const QString& numberFormat);

} // namespace platform::report
