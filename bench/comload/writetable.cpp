// comload_write_table FILE ROWS: a measurement table of ROWS varied ЗОРБЕЛ.03 rows, every other one
// of an individual dependency (so tab 1 and tab 2 each show half), as the export benchmarks read.
#include "benchtable.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    bool number = false;
    const int rows = arguments.value(2).toInt(&number);
    if (arguments.size() != 3 || !number || rows < 0) {
        std::fprintf(stderr, "usage: comload_write_table FILE ROWS\n");
        return 2;
    }
    comload::bench::writeTableFile(QFileInfo(arguments[1]).absoluteFilePath(), rows, 2);
    return 0;
}
