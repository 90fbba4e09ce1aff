// One cell edit of a dBase table of 1,000, 20,000 and 100,000 rows shaped like comload's
// measurement table (547-byte records): written in place through the journal, as every edit of a
// few records is, and written as the whole table anew, as every edit was before (the figure the
// in-place edit is compared with). The table is opened once, outside the timing; each iteration is
// one edit, flushed to the disk, of another row.
//
// The tables go to DBF_BENCH_DIR, or to a temporary folder on the local disk.
// bench/platform/dbf_slow_disk.sh runs the same on a disk throttled to a USB stick's 5 MB/s.
//
// On the 2-core build machine (release build, load about 2), one cell edit of a table of
//                          1,000 rows   20,000 rows   100,000 rows (0.55, 11 and 55 MB)
//   local disk  in place     0.69 ms      0.79 ms       0.75 ms
//               table anew   1.0 ms       8.3 ms        51 ms
//   5 MB/s      in place     1.3 ms       1.3 ms        1.5 ms
//               table anew   105 ms       2.0 s         10.5 s
// (the 5 MB/s disk: ext4 on a loop device under a cgroup's write limit; it limits the bytes per
// second, not the latency of each flush that a real stick adds). Every field of the 100,000 rows
// read alone: 147-155 ms; inside one ReadScope: 119-125 ms.
#include "platform/dbf/journal.h"
#include "platform/dbf/table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <optional>

using namespace platform::dbf;

namespace {

// comload's measurement table: 20 numbers of N(18,9), 10 texts, 3 counters.
std::vector<Field> measurementLikeFields() {
    const auto number = [](const QString& name) { return Field{name, FieldType::Numeric, 18, 9}; };
    const auto counter = [](const char* name) { return Field{name, FieldType::Numeric, 4, 0}; };
    const auto text = [](const char* name, int width) {
        return Field{name, FieldType::Character, width, 0};
    };
    std::vector<Field> fields = {
        number("N"),   text("DATE", 10),    text("TIME", 8),      number("R"),     text("DIR", 25),
        number("K_C"), text("ARTICLE", 30), text("MATERIAL", 30), text("AGE", 10), text("COND", 5),
    };
    for (int i = 1; i <= 15; ++i)
        fields.push_back(number(QStringLiteral("M%1").arg(i)));
    fields.insert(fields.end(),
                  {counter("COUNT"), counter("MODE"), text("COMMENT", 50), number("S_T"),
                   text("GROUP", 1), text("B_135", 5), counter("TYPE"), number("V_135")});
    return fields;
}

QString benchFolder() {
    static QTemporaryDir temporary;
    const QString chosen = qEnvironmentVariable("DBF_BENCH_DIR");
    return chosen.isEmpty() ? temporary.path() : chosen;
}

// A table of `rows` rows with every field filled, written once per run of the program.
QString tableOf(int rows) {
    static std::map<int, QString> made;
    if (const auto found = made.find(rows); found != made.end())
        return found->second;
    const std::vector<Field> fields = measurementLikeFields();
    std::vector<Row> content;
    content.reserve(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        Row row;
        for (const Field& field : fields) {
            if (field.type == FieldType::Character)
                row.push_back(QString(field.width, QChar(char16_t(u'а' + i % 32))));
            else
                row.push_back(double(i % 1000 + 1));
        }
        content.push_back(std::move(row));
    }
    const QString path = benchFolder() + QStringLiteral("/edit%1.db").arg(rows);
    if (!Table::create(path, fields, content))
        std::abort();
    return made[rows] = path;
}

// `wholeTable`: the edit writes the table anew, as every edit did before. A folder under the
// journal's name makes the table fall back to that.
void editOneCell(benchmark::State& state, bool wholeTable) {
    const QString path = tableOf(static_cast<int>(state.range(0)));
    const QString journal = journal::pathFor(QFileInfo(path).canonicalFilePath());
    if (wholeTable)
        QDir().mkdir(journal);
    Table table;
    if (const Status opened = table.open(path); !opened) {
        state.SkipWithError(opened.text.toUtf8().constData());
        return;
    }
    const int group = table.fieldIndex("GROUP");
    std::int64_t row = 0;
    for (auto _ : state) {
        row = (row + 7919) % table.rowCount();
        const Status edited = table.setValue(row, group, QString(QChar(char16_t(u'A' + row % 26))));
        if (!edited) {
            state.SkipWithError(edited.text.toUtf8().constData());
            break;
        }
    }
    table.close();
    QDir().rmdir(journal);
    state.counters["file_MB"] = QFileInfo(path).size() / 1e6;
}

void BM_DbfEditOneCellInPlace(benchmark::State& state) {
    editOneCell(state, false);
}
BENCHMARK(BM_DbfEditOneCellInPlace)
    ->Arg(1000)
    ->Arg(20000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_DbfEditOneCellRewritingTheTable(benchmark::State& state) {
    editOneCell(state, true);
}
BENCHMARK(BM_DbfEditOneCellRewritingTheTable)
    ->Arg(1000)
    ->Arg(20000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Every field of every row of the 100,000-row table read as a grid and the statistics read it:
// each read alone (it takes the table's read lock and lets go of it), and all inside one
// ReadScope (the lock taken once).
void readEveryField(benchmark::State& state, bool inOneScope) {
    Table table;
    if (const Status opened = table.open(tableOf(100000)); !opened) {
        state.SkipWithError(opened.text.toUtf8().constData());
        return;
    }
    const int fields = static_cast<int>(table.fields().size());
    for (auto _ : state) {
        std::optional<Table::ReadScope> scope;
        if (inOneScope)
            scope.emplace(table);
        double sum = 0;
        qsizetype characters = 0;
        for (std::int64_t row = 0; row < table.rowCount(); ++row) {
            for (int field = 0; field < fields; ++field) {
                const Value value = table.value(row, field);
                if (const double* n = std::get_if<double>(&value))
                    sum += *n;
                else if (const QString* t = std::get_if<QString>(&value))
                    characters += t->size();
            }
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(characters);
    }
    state.counters["reads"] = double(table.rowCount()) * fields;
}

void BM_DbfReadEveryField100k(benchmark::State& state) {
    readEveryField(state, false);
}
BENCHMARK(BM_DbfReadEveryField100k)->Unit(benchmark::kMillisecond);

void BM_DbfReadEveryField100kInOneScope(benchmark::State& state) {
    readEveryField(state, true);
}
BENCHMARK(BM_DbfReadEveryField100kInOneScope)->Unit(benchmark::kMillisecond);

} // namespace
