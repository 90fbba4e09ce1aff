// The report of a tab of 10,000 ЗОРБЕЛ.03 rows (about 310 pages) as comload TABLE --export writes
// it: opening the table, preparing the report and writing it as PDF, as .xls and as .xlsx. Goals:
// the PDF under 1 s, the .xls under 0.2 s. Measured (release build, two cores shared with other
// work): the PDF 0.57 s, the .xls 0.13 s, the .xlsx 0.33 s; preparing the report alone (the texts
// of all its pages) 36 ms.

#include "benchtable.h"
#include "comload/core/measurementtable.h"
#include "comload/core/tablecommands.h"
#include "comload/forms/comloadreport.h"
#include "comload/forms/measurementmodel.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kReportRows = 10000;

// The table file, written once per run: basic rows with every column of tab 1 filled.
const QString& reportTable() {
    static const QString path =
        comload::bench::writeTable(QStringLiteral("report.db"), kReportRows, 0);
    return path;
}

void exportTab(benchmark::State& state, const char* name) {
    comload::bench::ensureApplication();
    const QString out = comload::bench::benchFolder().filePath(QString::fromLatin1(name));
    const QString& table = reportTable();
    for (auto _ : state) {
        if (comload::RunExport(table, out, QStringLiteral("1")) != 0)
            state.SkipWithError("the report could not be written");
    }
}

// Preparing the report and making the texts of all its pages, over the table opened once.
void BM_PrepareReport10000(benchmark::State& state) {
    platform::dbf::Table table;
    if (!comload::openMeasurementTable(table, reportTable())) {
        state.SkipWithError("the table could not be opened");
        return;
    }
    comload::TableOrder fileOrder;
    comload::MeasurementModel shown(table, fileOrder, 1);
    shown.reload();
    for (auto _ : state) {
        std::size_t cells = 0;
        comload::prepareTabReport(table, shown)
            .forEachLine(
                [&](const platform::report::PreparedLine& line) { cells += line.cells.size(); });
        benchmark::DoNotOptimize(cells);
    }
}
BENCHMARK(BM_PrepareReport10000)->Unit(benchmark::kMillisecond);

void BM_ExportPdf10000(benchmark::State& state) {
    exportTab(state, "report.pdf");
}
BENCHMARK(BM_ExportPdf10000)->Unit(benchmark::kMillisecond);

void BM_ExportXls10000(benchmark::State& state) {
    exportTab(state, "report.xls");
}
BENCHMARK(BM_ExportXls10000)->Unit(benchmark::kMillisecond);

void BM_ExportXlsx10000(benchmark::State& state) {
    exportTab(state, "report.xlsx");
}
BENCHMARK(BM_ExportXlsx10000)->Unit(benchmark::kMillisecond);

} // namespace
