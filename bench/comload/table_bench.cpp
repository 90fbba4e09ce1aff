// The measurement table without a window:
// - a full 64 KB ЗОРБЕЛ.03 image (1,394 records of 47 bytes) decoded into a new table file;
// - a table of 100,000 rows opened and every field of every row read (goal: under 0.3 s and
//   under 100 MB of memory; see largeTable() for measuring the peak).
#include "comload/core/measurementtable.h"
#include "comload/core/tablecommands.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRecordSize = 47;
constexpr int kBasicRecords = 1000, kIndividualRecords = 394; // 65,522 bytes
constexpr int kTableRows = 100000;

void put(QByteArray& image, qsizetype at, int value, int width) {
    for (int i = 0; i < width; ++i)
        image[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A ЗОРБЕЛ.03 image with both sections full of varied records.
QByteArray fullImage() {
    QByteArray image;
    for (const int count : {kBasicRecords, kIndividualRecords}) {
        const qsizetype start = image.size();
        image.resize(start + 2 + qsizetype(count) * kRecordSize);
        put(image, start, count, 2);
        for (int i = 0; i < count; ++i) {
            const qsizetype at = start + 2 + qsizetype(i) * kRecordSize;
            put(image, at, 100 + i % 900, 2);   // R
            put(image, at + 2, i % 5, 1);       // direction
            put(image, at + 3, 90 + i % 20, 1); // Kc
            put(image, at + 4, i % 12, 1);      // product
            put(image, at + 5, i % 10, 1);      // material
            put(image, at + 6, i % 200, 1);     // V
            put(image, at + 7, i % 500, 2);     // St
            put(image, at + 9, i % 24, 1);      // class
            put(image, at + 10, (i % 2) << 7 | i % 3, 1);
            put(image, at + 11, i % 60, 1); // time
            put(image, at + 12, i % 60, 1);
            put(image, at + 13, i % 24, 1);
            put(image, at + 14, 1 + i % 28, 1); // date
            put(image, at + 15, 1 + i % 12, 1);
            put(image, at + 16, 10 + i % 15, 1);
            for (int k = 0; k < 15; ++k)
                put(image, at + 17 + 2 * k, (i + k) % 7 == 0 ? 0 : 100 + i % 800 + k, 2);
        }
    }
    return image;
}

void BM_DecodeFullImageIntoNewTable(benchmark::State& state) {
    const QByteArray image = fullImage();
    QTemporaryDir dir;
    const QString path = dir.filePath("full.db");
    for (auto _ : state) {
        const comload::TableOutcome made = comload::createTableFromImage(
            path, comload::bytesOf(image), 3, comload::Zorb03Layout::Current);
        if (!made.ok())
            state.SkipWithError(made.error.toStdString().c_str());
    }
    state.counters["image_bytes"] = image.size();
    state.counters["rows"] = kBasicRecords + kIndividualRecords;
}
BENCHMARK(BM_DecodeFullImageIntoNewTable)->Unit(benchmark::kMillisecond);

// A table of 100,000 rows, written once per run in a temporary folder, or kept in the file that
// COMLOAD_BENCH_TABLE names (written when missing), so that a second run measures the reading
// alone: COMLOAD_BENCH_TABLE=/tmp/large.db /usr/bin/time -v comload_bench ...
QString largeTable() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString kept = qEnvironmentVariable("COMLOAD_BENCH_TABLE");
        const QString file = kept.isEmpty() ? dir.filePath("large.db") : kept;
        if (!kept.isEmpty() && QFile::exists(kept))
            return file;
        std::vector<platform::dbf::Row> rows;
        rows.reserve(kTableRows);
        const QByteArray image = fullImage();
        const comload::DecodedImage decoded = comload::flash2zorb03(
            comload::bytesOf(image), comload::Zorb03Layout::Current, std::nullopt);
        for (int i = 0; i < kTableRows; ++i) {
            comload::MeasurementRow row =
                decoded.rows[static_cast<std::size_t>(i) % decoded.rows.size()];
            row.N = i + 1;
            row.COMMENT = QStringLiteral("участок %1").arg(i % 97);
            row.GROUP = QString(QChar('A' + i % 26));
            rows.push_back(comload::toTableRow(row));
        }
        if (!platform::dbf::Table::create(file, comload::measurementFields(), rows))
            std::abort();
        return file;
    }();
    return path;
}

void BM_OpenAndReadEveryField100k(benchmark::State& state) {
    const QString path = largeTable();
    for (auto _ : state) {
        platform::dbf::Table table;
        if (!comload::openMeasurementTable(table, path)) {
            state.SkipWithError("open failed");
            break;
        }
        std::size_t characters = 0;
        double sum = 0;
        const int fields = static_cast<int>(table.fields().size());
        for (std::int64_t row = 0; row < table.rowCount(); ++row) {
            for (int field = 0; field < fields; ++field) {
                const platform::dbf::Value value = table.value(row, field);
                if (const double* n = std::get_if<double>(&value))
                    sum += *n;
                else if (const QString* t = std::get_if<QString>(&value))
                    characters += static_cast<std::size_t>(t->size());
            }
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(characters);
    }
    state.counters["rows"] = kTableRows;
    state.counters["file_MB"] = QFile(path).size() / 1e6;
}
BENCHMARK(BM_OpenAndReadEveryField100k)->Unit(benchmark::kMillisecond);

} // namespace

// A change of the 100,000-row table: every change writes the table anew beside its file and
// replaces it (with the file's data on the disk before the replacement), so that a kill or a
// power cut never leaves a mix. Measured: open, the change, close, on a fresh copy each time.
void BM_ChangeTable100k(benchmark::State& state) {
    const QString source = largeTable();
    const QString path = QFileInfo(source).absolutePath() + "/changed.db";
    const int change = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(path);
        QFile::copy(source, path);
        state.ResumeTiming();
        platform::dbf::Table table;
        if (!comload::openMeasurementTable(table, path)) {
            state.SkipWithError("open failed");
            break;
        }
        platform::dbf::Status done;
        if (change == 0) { // "Дополнить": a thousand rows
            std::vector<platform::dbf::Row> rows;
            for (int i = 0; i < 1000; ++i) {
                platform::dbf::Row row;
                for (int field = 0; field < static_cast<int>(table.fields().size()); ++field)
                    row.push_back(table.value(i, field));
                rows.push_back(std::move(row));
            }
            done = table.append(rows);
        } else if (change == 1) { // "Удалить строки": ten rows
            done = table.remove({5, 500, 5000, 50000, 60000, 70000, 80000, 90000, 95000, 99999});
        } else { // "Перенумировать": every row
            std::vector<platform::dbf::Table::Change> numbers;
            for (std::int64_t row = 0; row < table.rowCount(); ++row)
                numbers.push_back({row, table.fieldIndex("N"), double(row + 1)});
            done = table.setValues(numbers);
        }
        if (!done) {
            state.SkipWithError(done.text.toUtf8().constData());
            break;
        }
    }
    state.SetLabel(change == 0 ? "append 1000" : change == 1 ? "delete 10" : "renumber all");
}
BENCHMARK(BM_ChangeTable100k)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
