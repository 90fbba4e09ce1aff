// A measurement table report of 10,000 rows and 14 columns (about 320 landscape pages) written as
// an Excel 97–2003 workbook and, for comparison, as an .xlsx workbook. The report's pages are
// laid out once, outside the timing; their texts are made as the workbook is written, as in the
// programs' exports.
#include "platform/report/xlsexport.h"
#include "platform/report/xlsxexport.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace platform::report;

namespace {

constexpr int kRows = 10000;

struct Column {
    const char* title;
    const char* field;
    double widthPx;
    const char* format;
};

const Column kColumns[] = {
    {"N", "N", 44, ""},
    {"Дата", "DATE", 83, ""},
    {"Время", "TIME", 72, ""},
    {"Участок\n(Констр.)", "GROUP", 81, ""},
    {"R, МПа", "R", 68, "0.0"},
    {"Класс бетона B", "B_135", 77, ""},
    {"V, %", "V_135", 42, "0"},
    {"Материал", "MATERIAL", 149, ""},
    {"Изделие", "ARTICLE", 99, ""},
    {"Напр.\nудара", "DIR", 56, ""},
    {"Возраст", "AGE", 72, ""},
    {"Услов. стар.", "COND", 63, ""},
    {"Kc", "K_C", 41, "0.00"},
    {"Примеч.", "COMMENT", 73, ""},
};

Cell cell(double left, double width, double height, const QString& text, double points, bool bold) {
    Cell c;
    c.geometry = QRectF(pixelsToMm(left), 0, pixelsToMm(width), pixelsToMm(height));
    c.text = text;
    c.font.pixelSize = pointsToPixels(points);
    c.font.bold = bold;
    c.alignment = Qt::AlignCenter;
    c.frame = Frame::All;
    return c;
}

PreparedReport tableReport() {
    ReportTemplate layout;
    layout.page = PageSetup::a4(Orientation::Landscape);
    Band& title =
        layout.addBand(BandKind::ReportTitle, QStringLiteral("ReportTitle1"), pixelsToMm(64));
    title.cells.push_back(cell(25, 205, 40, QStringLiteral("ЗОРБЕЛ.03"), 16, true));
    title.cells.push_back(
        cell(392, 287, 40, QStringLiteral("Архив базовых зависимостей"), 14, true));
    Band& header =
        layout.addBand(BandKind::PageHeader, QStringLiteral("PageHeader1"), pixelsToMm(40));
    Band& data =
        layout.addBand(BandKind::MasterData, QStringLiteral("MasterData1"), pixelsToMm(20));
    double left = 25;
    for (const Column& column : kColumns) {
        header.cells.push_back(
            cell(left, column.widthPx, 40, QString::fromUtf8(column.title), 12, true));
        data.cells.push_back(
            cell(left, column.widthPx, 20, QStringLiteral("[%1]").arg(column.field), 10, false));
        data.cells.back().numberFormat = QString::fromUtf8(column.format);
        left += column.widthPx;
    }
    Band& footer =
        layout.addBand(BandKind::PageFooter, QStringLiteral("PageFooter1"), pixelsToMm(20));
    footer.cells.push_back(
        cell(844, 202, 20, QStringLiteral("Стр. [PAGE#] из [TOTALPAGES]"), 10, false));

    static const QString arrows[] = {"↑", "↗", "→", "↘", "↓"};
    return prepareReport(layout, kRows, [](const QString& name, int row) -> QVariant {
        const QString field = name.toUpper();
        if (field == QLatin1String("N"))
            return row + 1;
        if (field == QLatin1String("DATE"))
            return QStringLiteral("%1.03.2024").arg(row % 28 + 1, 2, 10, QLatin1Char('0'));
        if (field == QLatin1String("TIME"))
            return QStringLiteral("%1:%2")
                .arg(row % 24, 2, 10, QLatin1Char('0'))
                .arg(row % 60, 2, 10, QLatin1Char('0'));
        if (field == QLatin1String("GROUP"))
            return QStringLiteral("Уч-%1").arg(row / 10);
        if (field == QLatin1String("R"))
            return 20.0 + (row % 400) * 0.1;
        if (field == QLatin1String("B_135"))
            return QStringLiteral("B%1").arg(15 + row % 30);
        if (field == QLatin1String("V_135"))
            return row % 17;
        if (field == QLatin1String("MATERIAL"))
            return QStringLiteral("Тяжелый бетон");
        if (field == QLatin1String("ARTICLE"))
            return QStringLiteral("Колонна");
        if (field == QLatin1String("DIR"))
            return arrows[row % 5];
        if (field == QLatin1String("AGE"))
            return QStringLiteral("%1 сут.").arg(row % 90 + 1);
        if (field == QLatin1String("COND"))
            return QStringLiteral("Норм.");
        if (field == QLatin1String("K_C"))
            return 1.0 + (row % 7) * 0.05;
        return QStringLiteral("балка %1").arg(row);
    });
}

void BM_WriteXls10000x14(benchmark::State& state) {
    const PreparedReport report = tableReport();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.xls"));
    for (auto _ : state) {
        if (!writeXls(path, report))
            state.SkipWithError("the workbook could not be written");
    }
}
BENCHMARK(BM_WriteXls10000x14)->Unit(benchmark::kMillisecond);

void BM_WriteXlsx10000x14(benchmark::State& state) {
    const PreparedReport report = tableReport();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.xlsx"));
    for (auto _ : state) {
        if (!writeXlsx(path, report, {}))
            state.SkipWithError("the workbook could not be written");
    }
}
BENCHMARK(BM_WriteXlsx10000x14)->Unit(benchmark::kMillisecond);

// Preparing the report and making the texts of all its pages.
void BM_PrepareReport10000x14(benchmark::State& state) {
    for (auto _ : state) {
        std::size_t cells = 0;
        tableReport().forEachLine([&](const PreparedLine& line) { cells += line.cells.size(); });
        benchmark::DoNotOptimize(cells);
    }
}
BENCHMARK(BM_PrepareReport10000x14)->Unit(benchmark::kMillisecond);

} // namespace
