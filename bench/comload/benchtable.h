#pragma once
// What comload's benchmarks share: a GUI application whose settings stay in a temporary folder,
// and measurement tables of ЗОРБЕЛ.03 rows with every column filled and varied.

#include "comload/core/measurementtable.h"
#include "platform/dbf/table.h"

#include <QApplication>
#include <QString>
#include <QTemporaryDir>
#include <cstdlib>
#include <vector>

namespace comload::bench {

inline QTemporaryDir& benchFolder() {
    static QTemporaryDir dir;
    return dir;
}

// Painting and the windows need a GUI application; it lives until the process ends.
inline void ensureApplication() {
    if (QCoreApplication::instance())
        return;
    qputenv("XDG_CONFIG_HOME", benchFolder().filePath("config").toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "comload_bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// Writes `count` rows to the table file `file`: basic rows, and an individual one every
// `individualEvery` rows (never when 0). Gives the file's path.
inline QString writeTableFile(const QString& file, int count, int individualEvery) {
    std::vector<platform::dbf::Row> rows;
    rows.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        MeasurementRow row;
        row.N = i + 1;
        row.TYPE = 3;
        row.MODE = individualEvery && i % individualEvery == individualEvery - 1 ? 1 : 0;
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
        rows.push_back(toTableRow(row));
    }
    if (!platform::dbf::Table::create(file, measurementFields(), rows))
        std::abort();
    return file;
}

// The same in the benchmark folder, under `name`.
inline QString writeTable(const QString& name, int count, int individualEvery) {
    return writeTableFile(benchFolder().filePath(name), count, individualEvery);
}

} // namespace comload::bench
