// The report of a tab of 10,000 ЗОРБЕЛ.03 rows (about 310 pages) as comload TABLE --export writes
// it: opening the table, preparing the report and writing it as PDF, as .xls and as .xlsx. Goals:
// the PDF under 1 s, the .xls under 0.2 s. Measured (release build, two cores shared with other
// work): the PDF 0.57 s, the .xls 0.13 s, the .xlsx 0.33 s; preparing the report alone 36 ms.

#include "comload/core/measurementtable.h"
#include "comload/core/tablecommands.h"
#include "comload/forms/comloadreport.h"
#include "comload/forms/measurementmodel.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kReportRows = 10000;

QTemporaryDir& reportFolder() {
    static QTemporaryDir dir;
    return dir;
}

// Painting a PDF needs the fonts of a GUI application.
void ensureApplication() {
    if (QCoreApplication::instance())
        return;
    qputenv("XDG_CONFIG_HOME", reportFolder().filePath("config").toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "comload_bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv); // lives until the process ends
}

// The table file, written once per run: basic rows with every column of tab 1 filled.
const QString& reportTable() {
    static const QString path = [] {
        const QString file = reportFolder().filePath("report.db");
        std::vector<platform::dbf::Row> rows;
        rows.reserve(kReportRows);
        for (int i = 0; i < kReportRows; ++i) {
            comload::MeasurementRow row;
            row.N = i + 1;
            row.TYPE = 3;
            row.MODE = 0;
            row.R = 10 + (i * 7919 % 4000) / 100.0;
            row.DATE = QStringLiteral("%1.%2.%3")
                           .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                           .arg(1 + i / 28 % 12, 2, 10, QLatin1Char('0'))
                           .arg(2000 + i % 21);
            row.TIME = QStringLiteral("10:30:%1").arg(i % 60, 2, 10, QLatin1Char('0'));
            row.DIR = QString(QStringLiteral("бдажв")[i % 5]);
            row.K_C = 1 + i % 7 / 20.0;
            row.ARTICLE = i % 2 ? QStringLiteral("колонна") : QStringLiteral("фундаментный блок");
            row.MATERIAL = QStringLiteral("тяж. бетон на граните");
            row.AGE = QStringLiteral("28 суток");
            row.COND = QStringLiteral("Норм.");
            row.GROUP = QString(QChar(u'A' + i % 26));
            row.B_135 = QStringLiteral("B25");
            row.V_135 = 5 + i % 100 / 10.0;
            row.COMMENT = QStringLiteral("участок %1").arg(i % 37);
            rows.push_back(comload::toTableRow(row));
        }
        if (!platform::dbf::Table::create(file, comload::measurementFields(), rows))
            std::abort();
        return file;
    }();
    return path;
}

void exportTab(benchmark::State& state, const char* name) {
    ensureApplication();
    const QString out = reportFolder().filePath(QString::fromLatin1(name));
    const QString& table = reportTable();
    for (auto _ : state) {
        if (comload::RunExport(table, out, QStringLiteral("1")) != 0)
            state.SkipWithError("the report could not be written");
    }
}

// Preparing the report alone, over the table opened once.
void BM_PrepareReport10000(benchmark::State& state) {
    platform::dbf::Table table;
    if (!comload::openMeasurementTable(table, reportTable())) {
        state.SkipWithError("the table could not be opened");
        return;
    }
    comload::MeasurementModel shown(table, 1);
    shown.reload();
    for (auto _ : state)
        benchmark::DoNotOptimize(comload::prepareTabReport(table, shown).pageCount());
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
