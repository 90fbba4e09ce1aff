#include "comload/forms/commandline.h"

namespace comload {

QString Usage() {
    return QStringLiteral("usage: comload [TABLE.db] | comload --receive IMAGE.bin [--port PORT]");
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
        } else if (arg.startsWith(QLatin1String("--")) || !line.table.isEmpty()) {
            line.error = Usage();
            return line;
        } else {
            line.table = arg;
        }
    }
    if ((line.headless() && !line.table.isEmpty()) || (!line.port.isEmpty() && !line.headless()))
        line.error = Usage();
    return line;
}

} // namespace comload
