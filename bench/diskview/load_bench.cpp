// Decoding the largest archive (998 records of 15 entries) alone, and loading it into the main
// table model as the window does.
#include "diskview/core/archivedecoder.h"
#include "diskview/core/tablelayout.h"
#include "diskview/forms/resulttablemodel.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

const QString kLargest = QStringLiteral(ZORB_SAMPLES_DIR "/full-998.bin");

void BM_DecodeArchive(benchmark::State& state) {
    auto buffer = std::make_unique<diskview::ArchiveBuffer>();
    buffer->ReadFile(kLargest);
    for (auto _ : state) {
        auto archive = diskview::DecodeArchive(*buffer);
        benchmark::DoNotOptimize(archive.rows.data());
    }
}
BENCHMARK(BM_DecodeArchive)->Unit(benchmark::kMillisecond);

void BM_LoadIntoTableModel(benchmark::State& state) {
    auto buffer = std::make_unique<diskview::ArchiveBuffer>();
    diskview::ResultTableModel model(diskview::MainColumns(), diskview::Column::Direction);
    for (auto _ : state) {
        buffer->ReadFile(kLargest);
        model.setRows(diskview::DecodeArchive(*buffer).rows);
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_LoadIntoTableModel)->Unit(benchmark::kMillisecond);

} // namespace

#include "diskview/forms/tform1.h"

namespace {

// The whole command: file, decoding, model, column visibility and widths of the window.
void BM_LoadIntoMainWindow(benchmark::State& state) {
    diskview::TForm1 form;
    form.resize(1400, 900);
    for (auto _ : state)
        benchmark::DoNotOptimize(form.LoadArchive(kLargest));
}
BENCHMARK(BM_LoadIntoMainWindow)->Unit(benchmark::kMillisecond);

} // namespace
