#include "usbload/forms/usbloadreport.h"

#include "platform/files/inputfile.h"

#include "usbload/core/archivecommands.h"
#include "usbload/core/protocol.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <optional>

namespace usbload {

using namespace platform::report;

namespace {

const QString kTitle = QStringLiteral("ЗОРБЕЛ.04");

// A4 landscape, 10 mm margins: 277 x 190 mm inside them.
constexpr double kMargin = 10.0;
constexpr double kTitleHeight = 10.0;
constexpr double kDataHeight = 5.0;
// The titles line: two lines of the data font, so that a title breaks rather than shrinks.
constexpr double kTitlesHeight = 9.0;
constexpr double kFooterHeight = 6.0;
constexpr double kTitleFontPixels = 19.0;
constexpr double kDataFontPixels = 13.0;
constexpr double kMemo1Width = 80.0;
constexpr double kMemo9Width = 90.0; // room for the longest date and time of any locale
constexpr double kPageNumberWidth = 50.0;

// The twelve cells of the data band, left to right: the variable, the grid column it answers and
// its width in report pixels. A cell answers only where the archive's protocol has that column.
struct ReportColumn {
    int variable; // Cell<n>
    int gridColumn;
    double widthPixels;
};

constexpr std::array<ReportColumn, 12> kColumns = {{
    {1, 0, 60.5},
    {2, 1, 129.8}, // the widest date and time still fits
    {3, 2, 94.5},
    {4, 3, 55.4}, // "Направ-" fits on a line of its own
    {5, 4, 94.5},
    {6, 5, 64.3},
    {7, 6, 79.4},
    {8, 7, 75.6},
    {10, 9, 79.4},
    {11, 10, 75.6},
    {12, 11, 75.6},
    {13, 12, 158.7},
}};

ReportTemplate buildTemplate() {
    ReportTemplate layout;
    layout.page = PageSetup::a4(Orientation::Landscape, kMargin);
    const double width = layout.page.printableArea().width();

    Band& title =
        layout.addBand(BandKind::ReportTitle, QStringLiteral("ReportTitle1"), kTitleHeight);
    const CellFont titleFont{QStringLiteral("Arial"), kTitleFontPixels, true, false};
    const CellFont dateFont{QStringLiteral("Arial"), kDataFontPixels, false, false};
    title.cells.push_back(textCell(QStringLiteral("Memo1"), 0, kMemo1Width, kTitleHeight, {},
                                   titleFont, Qt::AlignLeft | Qt::AlignVCenter, Frame::None));
    title.cells.push_back(textCell(QStringLiteral("Memo9"), width - kMemo9Width, kMemo9Width,
                                   kTitleHeight, {}, dateFont, Qt::AlignRight | Qt::AlignVCenter,
                                   Frame::None));

    // The titles row of the grid, at the top of every page, and then its data rows, in the same
    // cells.
    Band& titles =
        layout.addBand(BandKind::ColumnHeader, QStringLiteral("ColumnHeader1"), kTitlesHeight);
    titles.reprintOnNewPage = true;
    Band& data = layout.addBand(BandKind::MasterData, QStringLiteral("MasterData1"), kDataHeight);
    double left = 0;
    for (const ReportColumn& column : kColumns) {
        const double cellWidth = pixelsToMm(column.widthPixels);
        for (Band* band : {&titles, &data})
            band->cells.push_back(textCell({}, left, cellWidth, band->height,
                                           QStringLiteral("[Cell%1]").arg(column.variable),
                                           dateFont, Qt::AlignCenter, Frame::All));
        left += cellWidth;
    }
    Band& footer =
        layout.addBand(BandKind::PageFooter, QStringLiteral("PageFooter1"), kFooterHeight);
    Cell pages = textCell(QStringLiteral("Memo2"), width - kPageNumberWidth, kPageNumberWidth,
                          kFooterHeight, QStringLiteral("Стр. [PAGE#] из [TOTALPAGES]"), dateFont,
                          Qt::AlignRight | Qt::AlignVCenter, Frame::None);
    pages.expressions = true;
    footer.cells.push_back(std::move(pages));
    return layout;
}

// The report column of a variable "Cell<n>" (without regard to case), or nullptr.
const ReportColumn* columnOf(const QString& name) {
    const std::optional<int> variable = cellVariable(name);
    for (const ReportColumn& column : kColumns) {
        if (variable == column.variable)
            return &column;
    }
    return nullptr;
}

// The locale's short date and long time: "05.03.2024 09:07:02" (the time without its zone).
QString dateTimeText(const QDateTime& now) {
    const QLocale locale;
    static const QRegularExpression zone(QStringLiteral("\\s*t+"));
    const QString timeFormat = locale.timeFormat(QLocale::LongFormat).remove(zone).trimmed();
    return locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(now.time(), timeFormat);
}

// The archive file commands' reporter for the command line: a refused file's texts on stderr.
class ExportReporter final : public ArchiveReporter {
public:
    void showMessage(const QString& text) override {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        said = true;
    }
    void setStatus(const QString&) override {} // the same text as the box
    void fillTable() override {}

    bool said = false;
};

} // namespace

UsbloadReport::UsbloadReport() : template_(buildTemplate()) {
    stringDS_.name = QStringLiteral("StringDS");
}

void UsbloadReport::PrepareDataSet(const ResultsTable& table, std::uint8_t protocolMajor,
                                   const QDateTime& now) {
    template_.findCell(QStringLiteral("Memo1"))->text = kTitle;
    template_.findCell(QStringLiteral("Memo9"))->text = dateTimeText(now);
    table_ = &table;
    protocolMajor_ = protocolMajor;
    stringDS_.RangeEndCount = table.gridRowCount();
}

QVariant UsbloadReport::frxReport1GetValue(const QString& name, int record) const {
    const ReportColumn* column = columnOf(name);
    const ProtocolLayout* protocol = ProtocolLayoutOf(protocolMajor_);
    if (!column || !table_ || !protocol || column->gridColumn >= protocol->columnCount)
        return {};
    if (record < 0 || record >= stringDS_.RangeEndCount ||
        column->gridColumn >= table_->columnCount())
        return {};
    return table_->text(record, column->gridColumn);
}

namespace {

// A title as the report prints it: titles break between words; "Направление", one word too
// wide for its cell, may break after "Направ-" (a soft hyphen, shown only where the line breaks).
QVariant printedTitle(const QVariant& title) {
    if (title.toString() == QStringLiteral("Направление"))
        return QStringLiteral("Направ\u00ADление");
    return title;
}

} // namespace

// The titles line answers grid row 0 (it belongs to no data row), data line r grid row r + 1.
PreparedReport UsbloadReport::PrepareReport() const {
    // The report asks for its values as it makes its pages, when this object may be gone: the
    // value event keeps a copy of it.
    return prepareReport(template_, std::max(0, stringDS_.RangeEndCount - 1),
                         [self = *this](const QString& name, int row) {
                             return row < 0 ? printedTitle(self.frxReport1GetValue(name, 0))
                                            : self.frxReport1GetValue(name, row + 1);
                         });
}

ReportExports frxReport1Exports() {
    ReportExports exports{QStringLiteral("usbload"),
                          {exportFormat(u"pdf"), exportFormat(u"csv"), exportFormat(u"xlsx")},
                          {}};
    exports.settings.document =
        PdfInfo{kTitle, QStringLiteral("Velmar"), {}, QStringLiteral("usbload")};
    exports.settings.sheetName = kTitle;
    exports.settings.csv.fallback = platform::text::directionWord; // 1251 has no arrows
    exports.askOverwrite = false;
    exports.failureText = QStringLiteral("Не удалось записать файл %1\n%2");
    return exports;
}

int RunExport(const QString& archivePath, const QString& out) {
    const platform::files::HeldInput input(archivePath); // the report never replaces its archive
    // The report reads the table as it writes its pages: the table lives until the file is done.
    auto archive = std::make_unique<Archive>();
    ResultsTable table;
    const auto report = [&]() -> std::optional<PreparedReport> {
        ExportReporter reporter;
        if (!LoadArchiveFile(*archive, archivePath, reporter)) {
            if (!reporter.said) // a protocol major other than 1 and 2 is refused without a word
                std::fprintf(stderr, "usbload: в файле %s нет архива протокола 1 или 2\n",
                             qPrintable(archivePath));
            return std::nullopt;
        }
        table.fill(*archive);
        UsbloadReport usbloadReport;
        usbloadReport.PrepareDataSet(table, archive->ProtocolMajor);
        return usbloadReport.PrepareReport();
    };
    return exportWithoutWindow(frxReport1Exports(), out, report);
}

} // namespace usbload
