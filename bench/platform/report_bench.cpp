// A measurement table report of 10,000 rows and 14 columns (about 320 landscape pages) written as
// an Excel 97–2003 workbook and, for comparison, as an .xlsx workbook. The report's pages are
// laid out once, outside the timing; their texts are made as the workbook is written, as in the
// programs' exports.
#include "platform/report/xlsexport.h"
#include "platform/report/xlsxexport.h"
#include "platform/testing/tablereport.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace platform::report;

namespace {

constexpr int kRows = 10000;

// Four values per column: the header text, whose "\n" splits it over two lines; the field name
// that tableReport's callback receives; a width; and a number format, empty for most columns.
const platform::testing::ReportColumn kColumns[] = {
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

// Builds the page layout from kColumns for kRows rows. Each cell's value comes from the callback
// and depends only on the field and row, so every run writes the same data. Example: row 30 gives
// date "03.03.2024" (30 % 28 + 1), time "06:30" (30 % 24, 30 % 60) and R 23.0 (20 + 30 × 0.1).
PreparedReport tableReport() {
    const ReportTemplate layout = platform::testing::tableTemplate(kColumns);
    static const QString arrows[] = {"↑", "↗", "→", "↘", "↓"};
    return prepareReport(layout, kRows, [](const QString& name, int row) -> QVariant {
        // Matching the upper-cased name makes the field names' case irrelevant.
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
        // COMMENT and any field not matched above fall through to this text.
        return QStringLiteral("балка %1").arg(row);
    });
}

// The report is prepared once before the loop, so each iteration times only the writing, which
// replaces the same file.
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

// The same report and loop as the .xls case, written to its own file with an empty third argument.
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
    // Preparation sits inside the loop here. Counting the cells of every line makes all page
    // texts, and DoNotOptimize keeps that work from being dropped.
    for (auto _ : state) {
        std::size_t cells = 0;
        tableReport().forEachLine([&](const PreparedLine& line) { cells += line.cells.size(); });
        benchmark::DoNotOptimize(cells);
    }
}
BENCHMARK(BM_PrepareReport10000x14)->Unit(benchmark::kMillisecond);

} // namespace
