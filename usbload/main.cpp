// usbload: downloads, keeps and shows the measurement archive of the ЗОРБЕЛ.04 over USB.
#include "usbload/forms/commandline.h"
#include "usbload/forms/headlessdownload.h"
#include "usbload/forms/tform1.h"
#include "usbload/forms/tform3.h"
#include "usbload/forms/usbloadreport.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    const usbload::CommandLine line = usbload::ParseCommandLine(args);
    if (!line.error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(line.error));
        return 2;
    }
    // Batch work needs no display.
    if (line.headless() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("usbload"));
    if (!line.exportTo.isEmpty())
        return usbload::RunExport(line.archive, line.exportTo);
    if (line.headless())
        return usbload::RunDownload(line.downloadTo);
    const auto Form1 = usbload::StartWindows(line, usbload::TForm3::kInterval);
    return app.exec();
}
