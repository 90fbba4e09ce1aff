#include "diskview/forms/commandline.h"

#include "diskview/core/archivedecoder.h"
#include "diskview/core/tablelayout.h"

#include <cstdio>
#include <memory>

namespace diskview {

const platform::app::ProgramInfo& Program() {
    static const platform::app::ProgramInfo program{
        QStringLiteral("diskview"), QStringLiteral("ЗОРБЕЛ"), QStringLiteral(ZORB_PROGRAM_VERSION)};
    return program;
}

CommandLine ParseCommandLine(const QStringList& args) {
    CommandLine line;
    platform::app::CommandLineParser parser(Program());
    parser.addFile(QStringLiteral("FILE"),
                   QStringLiteral("the archive file (archive.bin or a copy)"), &line.archive);
    parser.addOption(
        QStringLiteral("save-as"), QStringLiteral("OUT.txt"),
        QStringLiteral("writes the main table as \"Сохранить как...\" does, no window"),
        &line.saveAs);
    parser.addOption(QStringLiteral("export"), QStringLiteral("OUT.pdf|OUT.csv"),
                     QStringLiteral("writes the report of the main table, no window"),
                     &line.exportTo);
    parser.addForm(QStringLiteral("[FILE]"));
    parser.addForm(QStringLiteral("FILE --save-as OUT.txt"));
    parser.addForm(QStringLiteral("FILE --export OUT.pdf|OUT.csv"));
    if (!parser.parse(args, line))
        return line;
    if (line.headless() && line.archive.isEmpty())
        line.fail(QStringLiteral("--save-as and --export need FILE."));
    if (!line.saveAs.isEmpty() && !line.exportTo.isEmpty())
        line.fail(QStringLiteral("--save-as and --export go one at a time."));
    return line;
}

int RunSaveAs(const QString& archivePath, const QString& out) {
    auto buffer = std::make_unique<ArchiveBuffer>();
    if (!buffer->ReadFile(archivePath)) {
        std::fprintf(stderr, "diskview: cannot read %s\n", qPrintable(archivePath));
        return 1;
    }
    if (!WriteLines(out, MainTableLines(DecodeArchive(*buffer)))) {
        std::fprintf(stderr, "diskview: cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}

} // namespace diskview
