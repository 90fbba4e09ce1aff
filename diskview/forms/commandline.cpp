#include "diskview/forms/commandline.h"

#include "diskview/core/archivedecoder.h"
#include "diskview/core/tablelayout.h"

#include <cstdio>
#include <memory>

namespace diskview {

QString Usage() {
    return QStringLiteral("usage: diskview [FILE] | diskview FILE --save-as OUT.txt | "
                          "diskview FILE --export OUT.pdf|OUT.csv");
}

CommandLine ParseCommandLine(const QStringList& args) {
    CommandLine line;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        QString* target = arg == QLatin1String("--save-as") ? &line.saveAs
                          : arg == QLatin1String("--export") ? &line.exportTo
                                                             : nullptr;
        if (target) {
            if (i + 1 >= args.size() || !target->isEmpty()) {
                line.error = Usage();
                return line;
            }
            *target = args[++i];
        } else if (arg.startsWith(QLatin1String("--")) || !line.archive.isEmpty()) {
            line.error = Usage();
            return line;
        } else {
            line.archive = arg;
        }
    }
    if (line.headless() && (line.archive.isEmpty() || (!line.saveAs.isEmpty() && !line.exportTo.isEmpty())))
        line.error = Usage();
    return line;
}

int RunSaveAs(const QString& archivePath, const QString& out) {
    auto buffer = std::make_unique<ArchiveBuffer>();
    if (!buffer->ReadFile(archivePath)) {
        std::fprintf(stderr, "diskview: cannot read %s\n", qPrintable(archivePath));
        return 1;
    }
    if (!WriteLines(out, MainTableLines(DecodeArchive(*buffer)))) {
        std::fprintf(stderr, "diskview: cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}

} // namespace diskview
