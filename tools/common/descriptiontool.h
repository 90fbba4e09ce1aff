#pragma once
// The command line of the sample writers: TOOL DESCRIPTION OUT reads a readable description,
// builds the file it describes and writes it whole or not at all.

#include "platform/files/safewrite.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <cstdio>
#include <optional>

namespace tools {

// `build` turns the description's text into the file's bytes, or gives nothing and a reason.
template <class Build>
int RunDescriptionTool(int argc, char** argv, const char* usage, Build build) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: %s\n", usage);
        return 2;
    }
    QFile in(args[1]);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    QString error;
    const std::optional<QByteArray> bytes = build(QString::fromUtf8(in.readAll()), &error);
    if (!bytes) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(args[1]), qPrintable(error));
        return 1;
    }
    if (const platform::files::WriteResult written = platform::files::writeWhole(args[2], *bytes);
        !written) {
        std::fprintf(stderr, "%s\n", qPrintable(written.message(args[2])));
        return 1;
    }
    return 0;
}

} // namespace tools
