// comload: downloads the archive of the ЗОРБЕЛ.01, .02 and .03 over a serial port into dBase
// measurement tables.
#include "comload/forms/commandline.h"
#include "comload/forms/receiveheadless.h"
#include "comload/forms/tablebatch.h"
#include "comload/forms/tform1.h"

#include <QApplication>
#include <QTextStream>
#include <cstdio>

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    const comload::CommandLine line = comload::ParseCommandLine(args);
    if (!line.error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(line.error));
        return 2;
    }
    // Batch work needs no display.
    if (line.headless() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("comload"));
    if (line.batch.requested()) {
        QTextStream out(stdout), err(stderr);
        return comload::RunTableBatch(
            line.batch,
            [](const QString& port, comload::InstrumentImage& image, QString* error) {
                if (comload::ReceiveImage(port, image))
                    return true;
                *error = QStringLiteral("Данные не приняты");
                return false;
            },
            out, err);
    }
    if (line.headless())
        return comload::RunReceive(line.receiveTo, line.port);

    comload::TForm1 Form1;
    Form1.show();
    if (!line.table.isEmpty())
        Form1.Open_DB(line.table);
    return app.exec();
}
