// Any bytes as a table file: opening never reads outside the file, and a table that opens can be
// read, appended to, deleted from and packed.
#include "comload/core/measurementtable.h"
#include "comload/core/tablecommands.h"
#include "platform/dbf/table.h"

#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QString path =
        QDir::temp().filePath(QStringLiteral("comload-dbf-fuzz-%1.db").arg(::getpid()));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    platform::dbf::Table table;
    if (!table.open(path))
        return 0;
    const int fields = static_cast<int>(table.fields().size());
    for (std::int64_t row = 0; row < table.rowCount(); ++row) {
        table.isDeleted(row);
        for (int field = 0; field < fields; ++field)
            table.value(row, field);
    }
    if (comload::hasMeasurementSchema(table)) {
        comload::instrumentTypeOfTable(table);
        comload::newestStoredStamp(table, 0);
    }
    // A row of the first record's own values goes back in unchanged.
    if (table.rowCount() > 0) {
        platform::dbf::Row row;
        for (int field = 0; field < fields; ++field)
            row.push_back(table.value(0, field));
        table.append({row});
        table.markDeleted({0});
        if (!table.pack())
            std::abort();
    }
    table.close();
    QFile::remove(path);
    return 0;
}
