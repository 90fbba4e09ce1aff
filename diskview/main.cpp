// diskview: shows the measurement archive of the newest ЗОРБЕЛ instrument.
#include "diskview/forms/commandline.h"
#include "diskview/forms/tform1.h"
#include "platform/ui/dialogs.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    const diskview::CommandLine line = diskview::ParseCommandLine(args);
    if (!line.error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(line.error));
        return 2;
    }
    // Batch work needs no display.
    if (line.headless() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("diskview"));
    QApplication::setOrganizationName(QStringLiteral("Velmar"));
    platform::ui::setApplicationTitle(QStringLiteral("ЗОРБЕЛ"));

    if (!line.saveAs.isEmpty())
        return diskview::RunSaveAs(line.archive, line.saveAs);

    diskview::TForm1 Form1;
    // Maximised; the geometry also holds where no window manager maximises.
    Form1.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    Form1.showMaximized();
    if (!line.archive.isEmpty())
        QTimer::singleShot(0, &Form1, [&] { Form1.FileOpen1Accept(line.archive); });
    return app.exec();
}
