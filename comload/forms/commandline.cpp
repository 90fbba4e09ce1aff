#include "comload/forms/commandline.h"

namespace comload {

QString Usage() {
    return QStringLiteral("usage: comload [TABLE.db] | comload --receive IMAGE.bin [--port PORT]\n"
                          "       comload --create TABLE.db [--port PORT]\n"
                          "       comload --create TABLE.db --image IMAGE.bin [--generation 1|2|3] "
                          "[--software-version NNNNNN]\n"
                          "       comload TABLE.db --append [--port PORT]\n"
                          "       comload TABLE.db --append --image IMAGE.bin [--generation 1|2|3] "
                          "[--software-version NNNNNN]");
}

CommandLine ParseCommandLine(const QStringList& args) {
    CommandLine line;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--receive") && hasValue && line.receiveTo.isEmpty()) {
            line.receiveTo = args[++i];
        } else if (arg == QLatin1String("--port") && hasValue && line.port.isEmpty()) {
            line.port = args[++i];
        } else if (arg == QLatin1String("--create") && hasValue && !line.batch.create) {
            line.batch.create = true;
            line.batch.table = args[++i];
        } else if (arg == QLatin1String("--append") && !line.batch.append) {
            line.batch.append = true;
        } else if (arg == QLatin1String("--image") && hasValue && line.batch.image.isEmpty()) {
            line.batch.image = args[++i];
        } else if (arg == QLatin1String("--generation") && hasValue &&
                   line.batch.generation.isEmpty()) {
            line.batch.generation = args[++i];
        } else if (arg == QLatin1String("--software-version") && hasValue &&
                   line.batch.softwareVersion.isEmpty()) {
            line.batch.softwareVersion = args[++i];
        } else if (arg.startsWith(QLatin1String("--")) || !line.table.isEmpty()) {
            line.error = Usage();
            return line;
        } else {
            line.table = arg;
        }
    }
    // "Дополнить" works on the table named as the file argument.
    if (line.batch.append) {
        line.batch.table = line.table;
        line.table.clear();
    }
    line.batch.port = line.port;
    if ((line.headless() && !line.table.isEmpty()) || (!line.port.isEmpty() && !line.headless()) ||
        (!line.receiveTo.isEmpty() && line.batch.requested()))
        line.error = Usage();
    else if (const QString fault = checkTableBatch(line.batch); !fault.isEmpty())
        line.error = fault + '\n' + Usage();
    return line;
}

} // namespace comload
