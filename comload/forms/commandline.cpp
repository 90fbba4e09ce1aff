/*
 * Turns comload's arguments into a CommandLine and starts the work it names. ParseCommandLine
 * registers the usage forms and options with the platform parser. It then hands the positional
 * TABLE.db to the mode that asked for it (statistics, append or export); a table left unclaimed
 * opens in the window. It also rejects mixed modes. Start runs one mode in a fixed order and falls
 * back to the window and the message loop when no headless mode was asked for.
 */
#include "comload/forms/commandline.h"

#include "comload/forms/comloadreport.h"
#include "comload/forms/tform1.h"
#include "comload/forms/tform4.h"
#include "comload/session/commandtab.h"
#include "comload/session/receiveheadless.h"
#include "platform/app/application.h"
#include "platform/app/programversion.h"

#include <QApplication>
#include <QTextStream>

namespace comload {

const platform::app::ProgramInfo& Program() {
    static const platform::app::ProgramInfo program{
        QStringLiteral("comload"), QStringLiteral("ЗОРБЕЛ"),
        QString::fromLatin1(platform::app::kProgramVersion)};
    return program;
}

CommandLine ParseCommandLine(const QStringList& args) {
    CommandLine line;
    QString createTable;
    platform::app::CommandLineParser parser(Program());
    for (const char* form :
         {"[TABLE.db]", "--receive IMAGE.bin [--port PORT]", "--create TABLE.db [--port PORT]",
          "--create TABLE.db --image IMAGE.bin [--generation 1|2|3] [--software-version NNNNNN]",
          "TABLE.db --append [--port PORT]",
          "TABLE.db --append --image IMAGE.bin [--generation 1|2|3] [--software-version NNNNNN]",
          "TABLE.db --stats section|construction --groups A[,B,...] [--tab 1..6] [--r R] "
          "[--st ST]",
          "TABLE.db --export OUT.pdf|OUT.xls|OUT.xlsx|OUT.csv [--tab 1..6]"})
        parser.addForm(QString::fromUtf8(form));
    // The positional file lands in line.table first; the steps after parsing move it to the mode
    // that needs it.
    parser.addFile(QStringLiteral("TABLE.db"), QStringLiteral("таблица измерений"), &line.table);
    const auto option = [&parser](const char* name, const char* value, const char* description,
                                  QString* target) {
        parser.addOption(QString::fromUtf8(name), QString::fromUtf8(value),
                         QString::fromUtf8(description), target);
    };
    option("receive", "IMAGE.bin",
           "принимает образ памяти прибора в файл IMAGE.bin (и IMAGE.bin.txt: какой это прибор)",
           &line.receiveTo);
    option("port", "PORT", "последовательный порт прибора; без параметра порты перебираются",
           &line.port);
    // --create is read into a local, because its value is both the table to create and the sign
    // that a creation is wanted.
    option("create", "TABLE.db", "создает таблицу из принятых данных", &createTable);
    parser.addFlag(QStringLiteral("append"),
                   QStringLiteral("дополняет TABLE.db новыми измерениями из принятых данных"),
                   &line.batch.append);
    option("image", "IMAGE.bin", "файл образа памяти вместо приема с прибора", &line.batch.image);
    option("generation", "1|2|3",
           "прибор, чей это образ: ЗОРБЕЛ.01, .02 или .03; без параметра — из "
           "IMAGE.bin.txt, иначе ЗОРБЕЛ.03",
           &line.batch.generation);
    option("software-version", "NNNNNN",
           "версия программы прибора, записавшего образ; без параметра — из IMAGE.bin.txt",
           &line.batch.softwareVersion);
    option("stats", "section|construction", "Sm и Vm участка или конструкции", &line.stats.mode);
    option("groups", "A[,B,...]", "буквы групп для расчета", &line.stats.groups);
    // --tab is one option for two modes: it is read into the statistics batch and moved to
    // exportTab when --export runs without --stats.
    option("tab", "1..6",
           "вкладка, чьи строки берутся (расчет, отчет); без параметра — первая из показанных",
           &line.stats.tab);
    option("r", "R", "коэффициент корреляции r", &line.stats.r);
    option("st", "ST", "Sт зависимости, МПа", &line.stats.st);
    option("export", "OUT", "записывает отчет по вкладке в .pdf, .xls, .xlsx или .csv",
           &line.exportTo);
    // On a parse failure the line is returned as the parser left it, before any of the moves
    // below.
    if (!parser.parse(args, line))
        return line;
    if (!createTable.isEmpty()) {
        line.batch.create = true;
        line.batch.table = createTable;
    }
    // "Дополнить", the statistics and the export work on the table named as the file argument.
    const bool exporting = !line.exportTo.isEmpty();
    // Moving the tab out before statsOptions is computed keeps an export's --tab from counting as
    // a stray statistics option. Example: `T.db --export a.pdf --tab 3` gives exportTab "3", an
    // empty stats.tab and exportTable "T.db".
    if (exporting && !line.stats.requested()) {
        line.exportTab = line.stats.tab;
        line.stats.tab.clear();
    }
    const bool statsOptions =
        !(line.stats.groups + line.stats.tab + line.stats.r + line.stats.st).isEmpty();
    // Each consumer takes the table and clears it, so only the first of statistics, append and
    // export gets it; any line naming two of them is refused by the conflict check that follows.
    if (line.stats.requested() || statsOptions) {
        line.stats.table = line.table;
        line.table.clear();
    }
    if (line.batch.append) {
        line.batch.table = line.table;
        line.table.clear();
    }
    if (exporting) {
        line.exportTable = line.table;
        line.table.clear();
    }
    line.batch.port = line.port;
    // Refused together: a table left over beside a headless mode (as in `T.db --receive I.bin`),
    // --port without a headless mode, --receive with a batch, --stats with a batch or --receive,
    // statistics options without --stats, and --export with any other mode.
    if ((line.headless() && !line.table.isEmpty()) || (!line.port.isEmpty() && !line.headless()) ||
        (!line.receiveTo.isEmpty() && line.batch.requested()) ||
        (line.stats.requested() && (line.batch.requested() || !line.receiveTo.isEmpty())) ||
        (statsOptions && !line.stats.requested()) ||
        (exporting &&
         (line.stats.requested() || line.batch.requested() || !line.receiveTo.isEmpty())))
        line.fail(QStringLiteral("эти параметры не задаются вместе"));
    else if (exporting && line.exportTable.isEmpty())
        line.fail(QStringLiteral("--export: нужна таблица"));
    else if (const QString tabFault = exporting ? checkTabOption(line.exportTab) : QString();
             !tabFault.isEmpty())
        line.fail(tabFault);
    else if (const QString batchFault = checkTableBatch(line.batch); !batchFault.isEmpty())
        line.fail(batchFault);
    else if (line.stats.requested())
        line.fail(checkStatsBatch(line.stats));
    return line;
}

// Each headless mode returns its own exit status; the window is reached only when none was asked
// for.
int Start(const CommandLine& line) {
    if (line.stats.requested()) {
        QTextStream out(stdout), err(stderr);
        return RunStats(line.stats, out, err);
    }
    if (!line.exportTo.isEmpty())
        return RunExport(line.exportTable, line.exportTo, line.exportTab);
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
    // By this point the only headless mode left is --receive.
    if (line.headless())
        return RunReceive(line.receiveTo, line.port);

    TForm1 Form1;
    {
        // Form4 runs modally in its own scope, so it is closed and destroyed before the main
        // window is shown.
        TForm4 Form4;
        Form4.exec();
    }
    platform::app::ShowMaximised(Form1);
    if (!line.table.isEmpty())
        Form1.Open_DB(line.table);
    return QApplication::exec();
}

} // namespace comload
