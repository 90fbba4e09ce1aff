/*
 * Parses usbload's arguments into a CommandLine and starts either a batch job or the windowed
 * program. ParseCommandLine registers the file argument, the two options and the usage forms with
 * the platform parser, then rejects combinations those forms do not allow. Start reads the
 * resulting fields, trying export before download, and only the windowed path runs the message
 * loop.
 */
#include "usbload/forms/commandline.h"

#include "platform/app/application.h"
#include "platform/app/programversion.h"
#include "platform/ui/dialogs.h"
#include "usbload/forms/tform1.h"
#include "usbload/forms/tform3.h"
#include "usbload/forms/usbloadreport.h"
#include "usbload/session/headlessdownload.h"

#include <QApplication>

namespace usbload {

// A function-local static, built on the first call and shared by the parser and the window title.
const platform::app::ProgramInfo& Program() {
    static const platform::app::ProgramInfo program{
        QStringLiteral("usbload"), QStringLiteral("ЗОРБЕЛ.04"),
        QString::fromLatin1(platform::app::kProgramVersion)};
    return program;
}

CommandLine ParseCommandLine(const QStringList& args) {
    CommandLine line;
    platform::app::CommandLineParser parser(Program());
    parser.addFile(QStringLiteral("FILE.db"), QStringLiteral("файл архива, который открыть"),
                   &line.archive);
    parser.addOption(QStringLiteral("download"), QStringLiteral("OUT.db"),
                     QStringLiteral("загружает архив прибора в новый файл OUT.db, без окна; "
                                    "код выхода 0: архив записан целиком, 3: записан не "
                                    "полностью (без поврежденных ячеек или измерений сверх "
                                    "999), 1: не записан"),
                     &line.downloadTo);
    parser.addOption(QStringLiteral("export"), QStringLiteral("OUT.pdf|OUT.csv|OUT.xlsx"),
                     QStringLiteral("записывает отчет по FILE.db, без окна"), &line.exportTo);
    parser.addForm(QStringLiteral("[FILE.db]"));
    parser.addForm(QStringLiteral("--download OUT.db"));
    parser.addForm(QStringLiteral("FILE.db --export OUT.pdf|OUT.csv|OUT.xlsx"));
    // A line the parser rejects is returned as it is, without the checks below.
    if (!parser.parse(args, line))
        return line;
    // For example, "--download a.db b.db" sets both downloadTo and archive, so it fails here,
    // while "--download a.db" alone passes.
    if (!line.downloadTo.isEmpty() && (!line.archive.isEmpty() || !line.exportTo.isEmpty()))
        line.fail(QStringLiteral("--download: задается без FILE.db и без --export"));
    // An export needs an archive to report on, so "--export r.pdf" alone fails here.
    if (!line.exportTo.isEmpty() && line.archive.isEmpty())
        line.fail(QStringLiteral("--export: не указан FILE.db"));
    return line;
}

std::unique_ptr<TForm1> StartWindows(const CommandLine& line, int splashInterval) {
    {
        // The inner block makes the splash a local that is destroyed as soon as exec returns,
        // before the main window is created.
        TForm3 Form3(splashInterval);
        Form3.exec();
    }
    platform::ui::setApplicationTitle(Program().title);
    auto Form1 = std::make_unique<TForm1>();
    platform::app::ShowMaximised(*Form1);
    if (!line.archive.isEmpty())
        Form1->OpenArchiveFile(line.archive);
    return Form1;
}

int Start(const CommandLine& line) {
    // Each batch job returns its own exit status without creating any window.
    if (!line.exportTo.isEmpty())
        return RunExport(line.archive, line.exportTo);
    if (!line.downloadTo.isEmpty())
        return RunDownload(line.downloadTo);
    // The main window is held here so that it lives until the message loop returns.
    const std::unique_ptr<TForm1> Form1 = StartWindows(line, TForm3::kInterval);
    return QApplication::exec();
}

} // namespace usbload
