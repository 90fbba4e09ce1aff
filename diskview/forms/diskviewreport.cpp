#include "diskview/forms/diskviewreport.h"

#include "platform/files/inputfile.h"

#include "diskview/core/archivedecoder.h"
#include "diskview/core/tablelayout.h"
#include "diskview/core/valuetexts.h"

#include <QLocale>
#include <array>
#include <cstdio>
#include <memory>
#include <optional>

namespace diskview {

using namespace platform::report;

namespace {

// A4 landscape with 10 mm margins: 277 mm of printable width.
constexpr double kMargin = 10.0;
constexpr double kTitleHeight = 9.0;
constexpr double kHeaderHeight = 9.26;
constexpr double kDataHeight = 10.06;
constexpr double kFooterHeight = 6.0;
constexpr double kPrintableWidth = 277.0;
constexpr double kPageNumberWidth = 60.0;
constexpr double kFontPixels = 13.0;

// The 14 columns of the header and data bands, left to right (mm from the printable area's left
// edge), and the table column that the variable Cell<n> answers for the n-th of them.
struct ReportColumn {
    double left;
    double width;
    const char* header;
    int tableColumn;
};

constexpr std::array<ReportColumn, 14> kColumns = {{
    {0, 10, "№", Column::Number},
    {10, 21, "Дата", Column::Date},
    {31, 16, "Время", Column::Time},
    {47, 38, "Инд. зав-сть", Column::Dependency},
    {85, 39, "Материал", Column::Material},
    {124, 31, "Тип изделия", Column::Product},
    {155, 20, "Тип твердения", Column::HardeningType},
    {175, 20, "Время твердения", Column::HardeningConditions},
    {195, 18, "Направ-е удара", Column::Direction},
    {213, 11, "Кс", Column::Ks},
    {224, 15, "Rср., МПа", Column::MeanStrength},
    {239, 15, "Класс бетона W", Column::ConcreteClass},
    {254, 11, "Aср., м.куб.", Column::MeanA},
    {265, 12, "Pср.", Column::MeanP},
}};

// The data cell of the direction (Memo9). It shows the arrow that the stored "Wingdings 3"
// character stands for, through the variable Cell9, in a font that has all five arrows.
constexpr int kDirectionCell = 8;
const char* const kArrowFont = "DejaVu Sans";

ReportTemplate buildTemplate(ReportUse use) {
    ReportTemplate layout;
    layout.page = PageSetup::a4(Orientation::Landscape, kMargin);
    const CellFont arial{QStringLiteral("Arial"), kFontPixels, false, false};
    const CellFont arialBold{QStringLiteral("Arial"), kFontPixels, true, false};
    const CellFont arrows{QString::fromLatin1(kArrowFont), kFontPixels, false, false};

    Band& title =
        layout.addBand(BandKind::ReportTitle, QStringLiteral("ReportTitle1"), kTitleHeight);
    title.cells.push_back(textCell(QStringLiteral("Memo38"), 226, 25, kTitleHeight,
                                   QStringLiteral("ЗОРБЕЛ"),
                                   CellFont{QStringLiteral("Segoe UI"), kFontPixels, true, false},
                                   Qt::AlignRight | Qt::AlignVCenter, Frame::None));
    title.cells.push_back(textCell(QStringLiteral("Memo40"), 251, 26, kTitleHeight, QString(),
                                   arial, Qt::AlignRight | Qt::AlignVCenter, Frame::None));

    Band& header = layout.addBand(BandKind::ColumnHeader, QStringLiteral("Header1"), kHeaderHeight);
    header.reprintOnNewPage = use == ReportUse::Pages; // a long table's titles on every page
    Band& data = layout.addBand(BandKind::MasterData, QStringLiteral("MasterData1"), kDataHeight);
    for (std::size_t i = 0; i < kColumns.size(); ++i) {
        const ReportColumn& c = kColumns[i];
        header.cells.push_back(textCell({}, c.left, c.width, kHeaderHeight,
                                        QString::fromUtf8(c.header), arialBold, Qt::AlignCenter,
                                        Frame::All));
        data.cells.push_back(textCell(QStringLiteral("Memo%1").arg(i + 1), c.left, c.width,
                                      kDataHeight, QStringLiteral("[Cell%1]").arg(i + 1),
                                      i == kDirectionCell ? arrows : arial, Qt::AlignCenter,
                                      Frame::All));
    }

    if (use == ReportUse::TableFile)
        return layout;
    // The page number, as comload's reports give it.
    Band& footer =
        layout.addBand(BandKind::PageFooter, QStringLiteral("PageFooter1"), kFooterHeight);
    Cell pages =
        textCell(QStringLiteral("Memo41"), kPrintableWidth - kPageNumberWidth, kPageNumberWidth,
                 kFooterHeight, QStringLiteral("Стр. [PAGE#] из [TOTALPAGES]"), arial,
                 Qt::AlignRight | Qt::AlignBottom, Frame::None);
    pages.expressions = true;
    footer.cells.push_back(std::move(pages));
    return layout;
}

} // namespace

ReportUse ReportUseOf(const ExportFormat& format) {
    return format.extension == QLatin1String("csv") ? ReportUse::TableFile : ReportUse::Pages;
}

DiskviewReport::DiskviewReport(ReportUse use) : template_(buildTemplate(use)) {}

void DiskviewReport::PrepareDataSet(const ResultTableModel& table, const QDate& today) {
    template_.findCell(QStringLiteral("Memo40"))->text =
        QLocale().toString(today, QLocale::ShortFormat);
    table_ = &table;
}

QVariant DiskviewReport::frxReport1GetValue(const QString& name, int row) const {
    const std::optional<int> variable = cellVariable(name);
    if (!variable || *variable > static_cast<int>(kColumns.size()) || !table_ || row < 0 ||
        row >= table_->rowCount())
        return {};
    const int column = *variable - 1;
    const int tableColumn = kColumns[column].tableColumn;
    return column == kDirectionCell ? table_->shownText(row, tableColumn)
                                    : table_->text(row, tableColumn);
}

PreparedReport DiskviewReport::PrepareReport() const {
    // The report asks for its values as it makes its pages, when this object may be gone: the
    // value event keeps a copy of it.
    return prepareReport(template_, table_ ? table_->rowCount() : 0,
                         [self = *this](const QString& name, int row) {
                             return self.frxReport1GetValue(name, row);
                         });
}

namespace {

// The report of an archive file's main table, put into `table`, as the command line exports it;
// nothing, and the reason on stderr, when the file cannot be read.
std::optional<PreparedReport> mainTableReport(const QString& archivePath, ResultTableModel& table,
                                              ReportUse use) {
    auto buffer = std::make_unique<ArchiveBuffer>();
    if (QString failure; !buffer->ReadFile(archivePath, &failure)) {
        std::fprintf(stderr, "diskview: %s\n", qPrintable(failure));
        return std::nullopt;
    }
    table.setRows(DecodeArchive(*buffer).rows);
    DiskviewReport report(use);
    report.PrepareDataSet(table);
    return report.PrepareReport();
}

} // namespace

ReportExports frxReport1Exports() {
    ExportFormat pdf = exportFormat(u"pdf"); // SaveDialog1: the system's default title
    pdf.title.clear();
    pdf.filter = QStringLiteral("PDF files (*.pdf)|*.pdf");
    ExportFormat csv = exportFormat(u"csv"); // SaveDialog2
    csv.title = QStringLiteral("Сохранить в CSV");
    csv.filter = QStringLiteral("Excel files (*.csv)|*.csv");
    ReportExports exports{QStringLiteral("diskview"), {pdf, csv}, {}};
    exports.settings.document =
        PdfInfo{QStringLiteral("ЗОРБЕЛ"), QStringLiteral("Velmar"), {}, QStringLiteral("diskview")};
    exports.settings.csv.fallback = platform::text::directionWord; // 1251 has no arrows
    return exports;
}

int RunExport(const QString& archivePath, const QString& out) {
    const platform::files::HeldInput input(archivePath); // the report never replaces its archive
    // The report reads the table as it writes its pages: the table lives until the file is done.
    ResultTableModel table(MainColumns(), Column::Direction);
    const ReportExports exports = frxReport1Exports();
    const ExportFormat* format = formatOfFile(exports, out);
    const ReportUse use = format ? ReportUseOf(*format) : ReportUse::Pages;
    return exportWithoutWindow(exports, out,
                               [&] { return mainTableReport(archivePath, table, use); });
}

} // namespace diskview
