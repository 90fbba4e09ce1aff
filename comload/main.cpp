// comload: downloads the archive of the ЗОРБЕЛ.01, .02 and .03 over a serial port.
#include "comload/forms/commandline.h"
#include "comload/forms/receiveheadless.h"
#include "comload/forms/tform2.h"

#include <QApplication>
#include <QPushButton>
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
    if (line.headless())
        return comload::RunReceive(line.receiveTo, line.port);

    // The main window takes this place; until then one button opens the download dialog.
    QPushButton start(QStringLiteral("Создать"));
    comload::TForm2 Form2;
    QObject::connect(&start, &QPushButton::clicked, &Form2, [&] { Form2.exec(); });
    start.resize(300, 80);
    start.show();
    return app.exec();
}
