#include "usbload/forms/commandline.h"

#include "platform/ui/dialogs.h"
#include "usbload/forms/tform1.h"
#include "usbload/forms/tform3.h"

#include <QGuiApplication>
#include <QScreen>

namespace usbload {

QString Usage() {
    return QStringLiteral("usage: usbload [FILE.db] | usbload --download OUT.db | "
                          "usbload FILE.db --export OUT.pdf|OUT.csv|OUT.xlsx");
}

CommandLine ParseCommandLine(const QStringList& args) {
    CommandLine line;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--download") && i + 1 < args.size() &&
            line.downloadTo.isEmpty()) {
            line.downloadTo = args[++i];
        } else if (arg == QLatin1String("--export") && i + 1 < args.size() &&
                   line.exportTo.isEmpty()) {
            line.exportTo = args[++i];
        } else if (arg.startsWith(QLatin1String("--")) || !line.archive.isEmpty()) {
            line.error = Usage();
            return line;
        } else {
            line.archive = arg;
        }
    }
    const bool download = !line.downloadTo.isEmpty();
    const bool exporting = !line.exportTo.isEmpty();
    if ((download && (!line.archive.isEmpty() || exporting)) ||
        (exporting && line.archive.isEmpty()))
        line.error = Usage();
    return line;
}

std::unique_ptr<TForm1> StartWindows(const CommandLine& line, int splashInterval) {
    {
        TForm3 Form3(splashInterval);
        Form3.exec();
    }
    platform::ui::setApplicationTitle(QStringLiteral("ЗОРБЕЛ.04"));
    auto Form1 = std::make_unique<TForm1>();
    // Maximised; the geometry also holds where no window manager maximises.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        Form1->setGeometry(screen->availableGeometry());
    Form1->showMaximized();
    if (!line.archive.isEmpty())
        Form1->OpenArchiveFile(line.archive);
    return Form1;
}

} // namespace usbload
