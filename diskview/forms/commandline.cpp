/*
 * Parses diskview's arguments into a CommandLine and starts either a batch job or the windowed
 * program. The parser writes straight into the CommandLine's fields, and then two cross-option
 * checks run. Start picks save-as, then export, and otherwise builds the windows and runs the
 * modal splash. It then shows the main window and queues the archive to load once the message loop
 * runs.
 */
#include "diskview/forms/commandline.h"

#include "diskview/core/archivedecoder.h"
#include "diskview/core/tablelayout.h"
#include "diskview/forms/diskviewreport.h"
#include "diskview/forms/programstate.h"
#include "diskview/forms/tform1.h"
#include "diskview/forms/tform3.h"
#include "diskview/forms/tform4.h"
#include "diskview/forms/tform5.h"
#include "diskview/forms/tform6.h"
#include "diskview/forms/tform7.h"
#include "platform/app/application.h"
#include "platform/app/programversion.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace diskview {

const platform::app::ProgramInfo& Program() {
    // Built once on first call; every caller gets the same object.
    static const platform::app::ProgramInfo program{
        QStringLiteral("diskview"), QStringLiteral("ЗОРБЕЛ"),
        QString::fromLatin1(platform::app::kProgramVersion)};
    return program;
}

CommandLine ParseCommandLine(const QStringList& args) {
    CommandLine line;
    platform::app::CommandLineParser parser(Program());
    parser.addFile(QStringLiteral("FILE"),
                   QStringLiteral("файл архива (archive.bin или его копия)"), &line.archive);
    parser.addOption(
        QStringLiteral("save-as"), QStringLiteral("OUT.txt"),
        QStringLiteral("записывает основную таблицу, как \"Сохранить как...\", без окна"),
        &line.saveAs);
    parser.addOption(QStringLiteral("export"), QStringLiteral("OUT.pdf|OUT.csv"),
                     QStringLiteral("записывает отчет по основной таблице, без окна"),
                     &line.exportTo);
    parser.addForm(QStringLiteral("[FILE]"));
    parser.addForm(QStringLiteral("FILE --save-as OUT.txt"));
    parser.addForm(QStringLiteral("FILE --export OUT.pdf|OUT.csv"));
    // When parsing itself fails, the line is returned as the parser left it, without the checks
    // below.
    if (!parser.parse(args, line))
        return line;
    // Both batch options need an archive to read. Both checks can apply to the same line.
    if (line.headless() && line.archive.isEmpty())
        line.fail(QStringLiteral("--save-as и --export: не указан FILE"));
    if (!line.saveAs.isEmpty() && !line.exportTo.isEmpty())
        line.fail(QStringLiteral("--save-as и --export не задаются вместе"));
    return line;
}

int RunSaveAs(const QString& archivePath, const QString& out) {
    auto buffer = std::make_unique<ArchiveBuffer>();
    // A read failure is reported with the reader's own message and exit status 1, before anything
    // is written to out.
    if (QString failure; !buffer->ReadFile(archivePath, &failure)) {
        std::fprintf(stderr, "diskview: %s\n", qPrintable(failure));
        return 1;
    }
    // Decodes the archive and writes the main table's text. A failed write reports the result's
    // message for out, also with status 1.
    if (const platform::files::WriteResult written =
            WriteLines(out, MainTableLines(DecodeArchive(*buffer)));
        !written) {
        std::fprintf(stderr, "diskview: %s\n", qPrintable(written.message(out)));
        return 1;
    }
    return 0;
}

int Start(const CommandLine& line) {
    if (!line.saveAs.isEmpty())
        return RunSaveAs(line.archive, line.saveAs);
    if (!line.exportTo.isEmpty())
        return RunExport(line.archive, line.exportTo);

    // The windows, in the order the program has always created them (the small ones register
    // themselves as the globals Form3 to Form7); they live as long as the main window, the splash
    // only until it has closed.
    TForm1 mainWindow;
    TForm3 diagram(mainWindow);
    TForm4 guide(&mainWindow);
    TForm5 about(&mainWindow);
    auto splash = std::make_unique<TForm6>(&mainWindow);
    TForm7 entries(&mainWindow);
    // The splash is modal until its timer fires and shows the main window.
    splash->exec();
    // Destroying the splash here, after exec returns, ends it. The other windows, declared on this
    // stack frame, live until Start returns.
    splash.reset();
    if (!mainWindow.isVisible())
        platform::app::ShowMaximised(mainWindow);
    // The 0 ms single-shot runs the load only once QApplication::exec processes events, after the
    // windows are shown. The lambda holds line by reference, which stays valid because line
    // outlives exec.
    if (!line.archive.isEmpty())
        QTimer::singleShot(0, &mainWindow, [&] { mainWindow.FileOpen1Accept(line.archive); });
    // The connection guide greets a user who has not asked to skip it.
    if (StartFlag == QLatin1String("1"))
        guide.show();
    return QApplication::exec();
}

} // namespace diskview
