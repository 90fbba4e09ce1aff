// flash-image DESCRIPTION.txt IMAGE.bin: writes a ЗОРБЕЛ flash image (the raw layout of the
// download dialog's binary save) from its description (see flashimagebuilder.h).
#include "tools/flashimage/flashimagebuilder.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: flash-image DESCRIPTION.txt IMAGE.bin\n");
        return 2;
    }
    QFile in(args[1]);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    QString error;
    const auto description = flashimage::Parse(QString::fromUtf8(in.readAll()), &error);
    if (!description) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(args[1]), qPrintable(error));
        return 1;
    }
    QSaveFile out(args[2]);
    const QByteArray image = flashimage::Build(*description);
    if (!out.open(QIODevice::WriteOnly) || out.write(image) != image.size() || !out.commit()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args[2]));
        return 1;
    }
    return 0;
}
