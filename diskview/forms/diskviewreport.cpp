#include "diskview/forms/diskviewreport.h"

#include "diskview/core/archivedecoder.h"
#include "diskview/core/tablelayout.h"
#include "diskview/core/valuetexts.h"
#include "platform/ui/dialogs.h"

#include <QFileInfo>
#include <QLocale>
#include <array>
#include <cstdio>
#include <memory>

namespace diskview {

using namespace platform::report;

namespace {

// A4 landscape with 10 mm margins: 277 mm of printable width.
constexpr double kMargin = 10.0;
constexpr double kTitleHeight = 9.0;
constexpr double kHeaderHeight = 9.26;
constexpr double kDataHeight = 10.06;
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

Cell textCell(const QString& name, double left, double width, double height, const QString& text,
              const QString& family, bool bold, Qt::Alignment alignment, unsigned frame) {
    Cell cell;
    cell.name = name;
    cell.geometry = QRectF(left, 0, width, height);
    cell.text = text;
    cell.font = CellFont{family, kFontPixels, bold, false};
    cell.alignment = alignment;
    cell.frame = frame;
    cell.shrinkToFit = frame != Frame::None; // the table's cells: long texts stay inside the frame
    return cell;
}

ReportTemplate buildTemplate() {
    ReportTemplate layout;
    layout.page = PageSetup::a4(Orientation::Landscape, kMargin);
    const QString arial = QStringLiteral("Arial");

    Band& title =
        layout.addBand(BandKind::ReportTitle, QStringLiteral("ReportTitle1"), kTitleHeight);
    title.cells.push_back(textCell(QStringLiteral("Memo38"), 226, 25, kTitleHeight,
                                   QStringLiteral("ЗОРБЕЛ"), QStringLiteral("Segoe UI"), true,
                                   Qt::AlignRight | Qt::AlignVCenter, Frame::None));
    title.cells.push_back(textCell(QStringLiteral("Memo40"), 251, 26, kTitleHeight, QString(),
                                   arial, false, Qt::AlignRight | Qt::AlignVCenter, Frame::None));
    title.cells.back().expressions = false; // a date, never a variable

    Band& header = layout.addBand(BandKind::ColumnHeader, QStringLiteral("Header1"), kHeaderHeight);
    Band& data = layout.addBand(BandKind::MasterData, QStringLiteral("MasterData1"), kDataHeight);
    for (std::size_t i = 0; i < kColumns.size(); ++i) {
        const ReportColumn& c = kColumns[i];
        header.cells.push_back(textCell({}, c.left, c.width, kHeaderHeight,
                                        QString::fromUtf8(c.header), arial, true, Qt::AlignCenter,
                                        Frame::All));
        data.cells.push_back(textCell(QStringLiteral("Memo%1").arg(i + 1), c.left, c.width,
                                      kDataHeight, QStringLiteral("[Cell%1]").arg(i + 1),
                                      i == kDirectionCell ? QString::fromLatin1(kArrowFont) : arial,
                                      false, Qt::AlignCenter, Frame::All));
    }
    return layout;
}

// "Cell1" .. "Cell14" without regard to case: the index of the report column, else -1.
int reportColumnOf(const QString& name) {
    static const QLatin1String prefix("Cell");
    if (!name.startsWith(prefix, Qt::CaseInsensitive))
        return -1;
    bool ok = false;
    const int number = QStringView(name).mid(prefix.size()).toInt(&ok);
    if (!ok || number < 1 || number > static_cast<int>(kColumns.size()) ||
        QStringView(name).mid(prefix.size()) != QString::number(number))
        return -1;
    return number - 1;
}

} // namespace

DiskviewReport::DiskviewReport() : template_(buildTemplate()) {}

void DiskviewReport::PrepareDataSet(const ResultTableModel& table, const QDate& today) {
    template_.findCell(QStringLiteral("Memo40"))->text =
        QLocale().toString(today, QLocale::ShortFormat);
    table_ = &table;
}

QVariant DiskviewReport::frxReport1GetValue(const QString& name, int row) const {
    const int column = reportColumnOf(name);
    if (column < 0 || !table_ || row < 0 || row >= table_->rowCount())
        return {};
    const int tableColumn = kColumns[column].tableColumn;
    return column == kDirectionCell ? table_->shownText(row, tableColumn)
                                    : table_->text(row, tableColumn);
}

PreparedReport DiskviewReport::PrepareReport() const {
    return prepareReport(
        template_, table_ ? table_->rowCount() : 0,
        [this](const QString& name, int row) { return frxReport1GetValue(name, row); });
}

PdfInfo frxPDFExport1() {
    return PdfInfo{
        QStringLiteral("ЗОРБЕЛ"), QStringLiteral("Velmar"), {}, QStringLiteral("diskview")};
}

CsvOptions frxCSVExport1() {
    CsvOptions options;
    options.separator = QLatin1Char(';');
    options.fallback = [](QChar ch) { return DirectionSymbol(ch); };
    return options;
}

WriteOutcome WriteReport(const QString& path, const PreparedReport& report, ReportFormat format) {
    return format == ReportFormat::Pdf ? writePdf(path, report, frxPDFExport1())
                                       : writeCsv(path, report, frxCSVExport1());
}

std::optional<QString> AskReportFile(QWidget* parent, ReportFormat format) {
    const platform::ui::FileRequest request =
        format == ReportFormat::Pdf
            ? platform::ui::FileRequest{{},
                                        QStringLiteral("PDF files (*.pdf)|*.pdf"),
                                        1,
                                        QStringLiteral("pdf"),
                                        {}}
            : platform::ui::FileRequest{QStringLiteral("Сохранить в CSV"),
                                        QStringLiteral("Excel files (*.csv)|*.csv"),
                                        1,
                                        QStringLiteral("csv"),
                                        {}};
    std::optional<QString> path = platform::ui::dialogs().saveFile(parent, request);
    if (!path)
        return std::nullopt;
    if (QFileInfo::exists(*path) &&
        !platform::ui::confirm(parent, QStringLiteral("Файл ") + *path +
                                           QStringLiteral(" существует! Перезаписать?")))
        return std::nullopt;
    return path;
}

void SaveReport(QWidget* parent, const QString& path, const PreparedReport& report,
                ReportFormat format) {
    if (!WriteReport(path, report, format))
        platform::ui::fail(parent, QStringLiteral("Ошибка сохранения файла!"));
}

int RunExport(const QString& archivePath, const QString& out) {
    const QString suffix = QFileInfo(out).suffix().toLower();
    if (suffix != QLatin1String("pdf") && suffix != QLatin1String("csv")) {
        std::fprintf(stderr, "diskview: the export file must end in .pdf or .csv: %s\n",
                     qPrintable(out));
        return 1;
    }
    auto buffer = std::make_unique<ArchiveBuffer>();
    if (!buffer->ReadFile(archivePath)) {
        std::fprintf(stderr, "diskview: %s\n", qPrintable(ReadFailureText(archivePath)));
        return 1;
    }
    ResultTableModel table(MainColumns(), Column::Direction);
    table.setRows(DecodeArchive(*buffer).rows);
    DiskviewReport report;
    report.PrepareDataSet(table);
    const WriteOutcome written =
        WriteReport(out, report.PrepareReport(),
                    suffix == QLatin1String("pdf") ? ReportFormat::Pdf : ReportFormat::Csv);
    if (!written) {
        std::fprintf(stderr, "diskview: cannot write %s: %s\n", qPrintable(out),
                     qPrintable(written.error));
        return 1;
    }
    return 0;
}

} // namespace diskview
