#include "platform/report/xlsxexport.h"

#include "platform/text/numbertext.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>
#include <xlsxwriter.h>

namespace platform::report {

namespace {

constexpr int kMostDigits = 15;       // what a spreadsheet keeps of a number exactly
constexpr int kMostPageBreaks = 1023; // the most manual page breaks a worksheet holds
constexpr double kPointsPerMm = kPointsPerInch / kMillimetresPerInch;
constexpr double kInchesPerMm = 1.0 / kMillimetresPerInch;
constexpr std::uint8_t kPaperA4 = 9;

// How one report cell looks in the sheet; cells that look alike share one format.
struct CellLook {
    QString family;
    double points = 0;
    bool bold = false;
    bool italic = false;
    unsigned frame = Frame::None;
    std::uint8_t horizontal = LXW_ALIGN_LEFT;
    std::uint8_t vertical = LXW_ALIGN_VERTICAL_TOP;
    bool wrap = false;
    int decimals = -1; // a number's decimals; -1 for text and whole numbers

    auto key() const {
        return std::tie(family, points, bold, italic, frame, horizontal, vertical, wrap, decimals);
    }
    bool operator<(const CellLook& other) const { return key() < other.key(); }
};

std::uint8_t horizontalOf(Qt::Alignment alignment) {
    if (alignment & Qt::AlignHCenter)
        return LXW_ALIGN_CENTER;
    if (alignment & Qt::AlignRight)
        return LXW_ALIGN_RIGHT;
    return LXW_ALIGN_LEFT;
}

std::uint8_t verticalOf(Qt::Alignment alignment) {
    if (alignment & Qt::AlignVCenter)
        return LXW_ALIGN_VERTICAL_CENTER;
    if (alignment & Qt::AlignBottom)
        return LXW_ALIGN_VERTICAL_BOTTOM;
    return LXW_ALIGN_VERTICAL_TOP;
}

// Decimals of a text that cellNumber accepted.
int decimalsOf(const QString& text) {
    const qsizetype at = text.indexOf(text::decimalSeparator());
    return at < 0 ? -1 : static_cast<int>(text.size() - at - 1);
}

// Text as the workbook's XML can hold it: control characters other than tab and line feed
// (which no XML 1.0 document may contain) become blanks.
QByteArray sheetText(QString text) {
    text.remove(QChar::SoftHyphen); // where a printed line may break; no character of the text
    for (QChar& ch : text) {
        if (ch.unicode() < 0x20 && ch != QLatin1Char('\t') && ch != QLatin1Char('\n'))
            ch = QLatin1Char(' ');
    }
    return text.toUtf8();
}

class WorkbookWriter {
public:
    WorkbookWriter(lxw_workbook* workbook, lxw_worksheet* sheet)
        : workbook_(workbook), sheet_(sheet) {}

    lxw_error writeReport(const PreparedReport& report) {
        setUpPage(report.layout().page);
        std::vector<lxw_row_t> breaks;
        lxw_row_t row = 0;
        for (int p = 0; p < report.pageCount(); ++p) {
            if (p > 0 && row > 0 && breaks.size() < kMostPageBreaks)
                breaks.push_back(row);
            for (const PreparedLine& line : report.pages()[p].lines) {
                if (line.cells.empty())
                    continue;
                if (const lxw_error error = writeLine(report, line, row++))
                    return error;
            }
        }
        setColumnWidths(report);
        if (!breaks.empty()) {
            breaks.push_back(0); // the list's end
            return worksheet_set_h_pagebreaks(sheet_, breaks.data());
        }
        return LXW_NO_ERROR;
    }

private:
    void setUpPage(const PageSetup& page) {
        if (page.orientation == Orientation::Landscape)
            worksheet_set_landscape(sheet_);
        if (std::abs(page.paperWidth - 210.0) < 1 && std::abs(page.paperHeight - 297.0) < 1)
            worksheet_set_paper(sheet_, kPaperA4);
        const Margins& m = page.margins;
        worksheet_set_margins(sheet_, m.left * kInchesPerMm, m.right * kInchesPerMm,
                              m.top * kInchesPerMm, m.bottom * kInchesPerMm);
    }

    lxw_error writeLine(const PreparedReport& report, const PreparedLine& line, lxw_row_t row) {
        worksheet_set_row(sheet_, row, line.height * kPointsPerMm, nullptr);
        lxw_col_t column = 0;
        for (const PreparedCell& prepared : line.cells) {
            const Cell& cell = report.cellOf(line, prepared);
            CellLook look{cell.font.family,
                          cell.font.pixelSize * kPointsPerInch / kReportPixelsPerInch,
                          cell.font.bold,
                          cell.font.italic,
                          cell.frame,
                          horizontalOf(cell.alignment),
                          verticalOf(cell.alignment),
                          cell.wordWrap && prepared.text.contains(QLatin1Char('\n')),
                          -1};
            const std::optional<double> number = cellNumber(prepared.text);
            if (number)
                look.decimals = decimalsOf(prepared.text);
            lxw_format* format = formatOf(look);
            const lxw_error error =
                number ? worksheet_write_number(sheet_, row, column, *number, format)
                       : worksheet_write_string(sheet_, row, column,
                                                sheetText(prepared.text).constData(), format);
            if (error)
                return error;
            ++column;
        }
        return LXW_NO_ERROR;
    }

    lxw_format* formatOf(const CellLook& look) {
        const auto found = formats_.find(look);
        if (found != formats_.end())
            return found->second;
        lxw_format* format = workbook_add_format(workbook_);
        const QByteArray family = look.family.toUtf8();
        format_set_font_name(format, family.constData());
        format_set_font_size(format, look.points);
        if (look.bold)
            format_set_bold(format);
        if (look.italic)
            format_set_italic(format);
        if (look.frame & Frame::Left)
            format_set_left(format, LXW_BORDER_THIN);
        if (look.frame & Frame::Top)
            format_set_top(format, LXW_BORDER_THIN);
        if (look.frame & Frame::Right)
            format_set_right(format, LXW_BORDER_THIN);
        if (look.frame & Frame::Bottom)
            format_set_bottom(format, LXW_BORDER_THIN);
        format_set_align(format, look.horizontal);
        format_set_align(format, look.vertical);
        if (look.wrap)
            format_set_text_wrap(format);
        if (look.decimals > 0) {
            const QByteArray pattern = "0." + QByteArray(look.decimals, '0');
            format_set_num_format(format, pattern.constData());
        }
        formats_.emplace(look, format);
        return format;
    }

    // Each column as wide as its widest cell in the data rows (in every line when there are
    // none), so that the sheet looks like the printed table.
    void setColumnWidths(const PreparedReport& report) {
        bool hasData = false;
        report.forEachLine([&](const PreparedLine& line) {
            hasData = hasData ||
                      (report.bandOf(line).kind == BandKind::MasterData && !line.cells.empty());
        });
        std::vector<double> widths;
        report.forEachLine([&](const PreparedLine& line) {
            if (hasData && report.bandOf(line).kind != BandKind::MasterData)
                return;
            widths.resize(std::max(widths.size(), line.cells.size()));
            for (std::size_t i = 0; i < line.cells.size(); ++i)
                widths[i] = std::max(widths[i], line.cells[i].rect.width());
        });
        for (std::size_t i = 0; i < widths.size(); ++i) {
            const auto column = static_cast<lxw_col_t>(i);
            worksheet_set_column_pixels(sheet_, column, column,
                                        static_cast<std::uint32_t>(mmToPixels(widths[i])), nullptr);
        }
    }

    lxw_workbook* workbook_;
    lxw_worksheet* sheet_;
    std::map<CellLook, lxw_format*> formats_;
};

} // namespace

std::optional<double> cellNumber(const QString& text) {
    static const QRegularExpression whole(QStringLiteral("^-?(0|[1-9][0-9]*)$"));
    // Compiled once per separator: compiling it for every cell took most of a workbook's time.
    thread_local QString separator;
    thread_local QRegularExpression withDecimals;
    if (separator != text::decimalSeparator()) {
        separator = text::decimalSeparator();
        withDecimals.setPattern(QStringLiteral("^-?(0|[1-9][0-9]*)") +
                                QRegularExpression::escape(separator) + QStringLiteral("[0-9]+$"));
    }
    if (!whole.match(text).hasMatch() && !withDecimals.match(text).hasMatch())
        return std::nullopt;
    if (std::count_if(text.begin(), text.end(), [](QChar ch) { return ch.isDigit(); }) >
        kMostDigits)
        return std::nullopt;
    return text::parseLocaleNumber(text);
}

QByteArray xlsxDocument(const PreparedReport& report, const XlsxOptions& options, QString* error) {
    const auto failed = [&](const QString& reason) {
        if (error)
            *error = reason;
        return QByteArray();
    };
    // The library writes the workbook into a file of its own when it closes it.
    QTemporaryDir folder;
    if (!folder.isValid())
        return failed(folder.errorString());
    const QString path = folder.filePath(QStringLiteral("report.xlsx"));
    const QByteArray fileName = QFile::encodeName(path);
    QByteArray tmpdir = QFile::encodeName(folder.path());
    lxw_workbook_options libraryOptions{};
    libraryOptions.tmpdir = tmpdir.data();
    lxw_workbook* workbook = workbook_new_opt(fileName.constData(), &libraryOptions);
    if (!workbook)
        return failed(QStringLiteral("Не удалось создать книгу Excel"));

    const QByteArray title = options.title.toUtf8();
    const QByteArray author = options.author.toUtf8();
    const auto orNull = [](const QByteArray& text) {
        return text.isEmpty() ? nullptr : const_cast<char*>(text.constData());
    };
    lxw_doc_properties properties{};
    properties.title = orNull(title);
    properties.author = orNull(author);
    workbook_set_properties(workbook, &properties);

    const QByteArray sheetName = options.sheetName.toUtf8();
    lxw_worksheet* sheet =
        workbook_add_worksheet(workbook, sheetName.isEmpty() ? nullptr : sheetName.constData());
    lxw_error written = LXW_NO_ERROR;
    QString reason;
    if (!sheet)
        reason = QStringLiteral("Недопустимое имя листа: ") + options.sheetName;
    else
        written = WorkbookWriter(workbook, sheet).writeReport(report);
    const lxw_error closed = workbook_close(workbook); // frees the workbook in every case
    if (!sheet)
        return failed(reason);
    if (written == LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE)
        return failed(QStringLiteral("Таблица слишком велика для формата .xlsx (не более "
                                     "1 048 576 строк)"));
    if (written || closed)
        return failed(QStringLiteral("Не удалось создать книгу Excel (%1)")
                          .arg(QString::fromUtf8(lxw_strerror(written ? written : closed))));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failed(file.errorString());
    return file.readAll();
}

WriteOutcome writeXlsx(const QString& path, const PreparedReport& report,
                       const XlsxOptions& options) {
    QString error;
    const QByteArray workbook = xlsxDocument(report, options, &error);
    if (workbook.isEmpty())
        return {false, error};
    return writeWhole(path, workbook);
}

} // namespace platform::report
