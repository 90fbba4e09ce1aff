#include "comload/forms/commandline.h"

#include "comload/forms/receiveheadless.h"
#include "comload/forms/tform1.h"
#include "comload/forms/tform4.h"
#include "platform/app/application.h"

#include <QApplication>
#include <QTextStream>

namespace comload {

const platform::app::ProgramInfo& Program() {
    static const platform::app::ProgramInfo program{
        QStringLiteral("comload"), QStringLiteral("ЗОРБЕЛ"), QStringLiteral(ZORB_PROGRAM_VERSION)};
    return program;
}

// The statistics options: --stats, --groups, --tab, --r, --st.
static QString* statsOption(StatsBatch& stats, const QString& arg) {
    if (arg == QLatin1String("--stats"))
        return &stats.mode;
    if (arg == QLatin1String("--groups"))
        return &stats.groups;
    if (arg == QLatin1String("--tab"))
        return &stats.tab;
    if (arg == QLatin1String("--r"))
        return &stats.r;
    if (arg == QLatin1String("--st"))
        return &stats.st;
    return nullptr;
}

QString Usage() {
    return QStringLiteral("usage: comload [TABLE.db] | comload --help | comload --version\n"
                          "       comload --receive IMAGE.bin [--port PORT]\n"
                          "       comload --create TABLE.db [--port PORT]\n"
                          "       comload --create TABLE.db --image IMAGE.bin [--generation 1|2|3] "
                          "[--software-version NNNNNN]\n"
                          "       comload TABLE.db --append [--port PORT]\n"
                          "       comload TABLE.db --append --image IMAGE.bin [--generation 1|2|3] "
                          "[--software-version NNNNNN]\n"
                          "       comload TABLE.db --stats section|construction --groups A[,B,...] "
                          "[--tab 1..6] [--r R] [--st ST]");
}

CommandLine ParseCommandLine(const QStringList& args) {
    CommandLine line;
    line.program = Program().name;
    line.versionText = Program().name + QLatin1Char(' ') + Program().version;
    line.usage = Usage() + QLatin1Char('\n');
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            line.help = true;
        } else if (arg == QLatin1String("--version")) {
            line.version = true;
        } else if (arg == QLatin1String("--receive") && hasValue && line.receiveTo.isEmpty()) {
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
        } else if (QString* stats = statsOption(line.stats, arg);
                   stats && hasValue && stats->isEmpty()) {
            *stats = args[++i];
        } else if (arg.startsWith(QLatin1String("-")) || !line.table.isEmpty()) {
            line.fail(QStringLiteral("%1: unknown, repeated or without its value.").arg(arg));
            return line;
        } else {
            line.table = arg;
        }
    }
    // "Дополнить" and the statistics work on the table named as the file argument.
    const bool statsOptions =
        !(line.stats.groups + line.stats.tab + line.stats.r + line.stats.st).isEmpty();
    if (line.stats.requested() || statsOptions) {
        line.stats.table = line.table;
        line.table.clear();
    }
    if (line.batch.append) {
        line.batch.table = line.table;
        line.table.clear();
    }
    line.batch.port = line.port;
    if ((line.headless() && !line.table.isEmpty()) || (!line.port.isEmpty() && !line.headless()) ||
        (!line.receiveTo.isEmpty() && line.batch.requested()) ||
        (line.stats.requested() && (line.batch.requested() || !line.receiveTo.isEmpty())) ||
        (statsOptions && !line.stats.requested()))
        line.fail(QStringLiteral("these options do not go together."));
    else if (const QString fault = checkTableBatch(line.batch); !fault.isEmpty())
        line.fail(fault);
    else if (line.stats.requested())
        line.fail(checkStatsBatch(line.stats));
    return line;
}

int Start(const CommandLine& line) {
    if (line.stats.requested()) {
        QTextStream out(stdout), err(stderr);
        return RunStats(line.stats, out, err);
    }
    if (line.batch.requested()) {
        QTextStream out(stdout), err(stderr);
        return RunTableBatch(
            line.batch,
            [](const QString& port, InstrumentImage& image, QString* error) {
                if (ReceiveImage(port, image))
                    return true;
                *error = QStringLiteral("Данные не приняты");
                return false;
            },
            out, err);
    }
    if (line.headless())
        return RunReceive(line.receiveTo, line.port);

    TForm1 Form1;
    {
        TForm4 Form4;
        Form4.exec();
    }
    platform::app::ShowMaximised(Form1);
    if (!line.table.isEmpty())
        Form1.Open_DB(line.table);
    return QApplication::exec();
}

} // namespace comload
