// The report of the largest archive (998 rows, 56 pages): preparing it, and preparing and writing
// it as PDF and as CSV, as "PDF", "CSV" and diskview --export do.
#include "diskview/core/archivedecoder.h"
#include "diskview/core/tablelayout.h"
#include "diskview/forms/diskviewreport.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

struct LargestTable {
    LargestTable() : table(diskview::MainColumns(), diskview::Column::Direction) {
        auto buffer = std::make_unique<diskview::ArchiveBuffer>();
        buffer->ReadFile(QStringLiteral(ZORB_SAMPLES_DIR "/full-998.bin"));
        table.setRows(diskview::DecodeArchive(*buffer).rows);
    }
    diskview::ResultTableModel table;
};

void BM_PrepareReport998(benchmark::State& state) {
    LargestTable largest;
    for (auto _ : state) {
        diskview::DiskviewReport report;
        report.PrepareDataSet(largest.table);
        std::size_t cells = 0; // the texts of all its pages
        report.PrepareReport().forEachLine(
            [&](const platform::report::PreparedLine& line) { cells += line.cells.size(); });
        benchmark::DoNotOptimize(cells);
    }
}
BENCHMARK(BM_PrepareReport998)->Unit(benchmark::kMillisecond);

// format: 0 PDF, 1 CSV, as the program offers them.
void writeReport(benchmark::State& state, std::size_t format, const QString& name) {
    LargestTable largest;
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    const platform::report::ReportExports exports = diskview::frxReport1Exports();
    for (auto _ : state) {
        diskview::DiskviewReport report;
        report.PrepareDataSet(largest.table);
        if (!exports.formats[format].write(path, report.PrepareReport(), exports.settings))
            state.SkipWithError("the report could not be written");
    }
}

void BM_PrepareAndWritePdf998(benchmark::State& state) {
    writeReport(state, 0, QStringLiteral("report.pdf"));
}
BENCHMARK(BM_PrepareAndWritePdf998)->Unit(benchmark::kMillisecond);

void BM_PrepareAndWriteCsv998(benchmark::State& state) {
    writeReport(state, 1, QStringLiteral("report.csv"));
}
BENCHMARK(BM_PrepareAndWriteCsv998)->Unit(benchmark::kMillisecond);

} // namespace
