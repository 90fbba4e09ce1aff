#pragma once
// The command line every program shares: `--help` (`-h`) and `--version` come for free, and each
// program declares its own file argument and options. Parsing needs no application object, so
// that a program can answer `--help` and choose headless mode before anything of the GUI starts.
//
//   struct CommandLine : platform::app::CommandLine { QString file, out; };
//   CommandLine line;
//   platform::app::CommandLineParser parser(program);
//   parser.addFile(QStringLiteral("FILE"), QStringLiteral("the archive to open"), &line.file);
//   parser.addOption(QStringLiteral("save-as"), QStringLiteral("OUT.txt"), QStringLiteral("..."),
//                    &line.out);
//   parser.addFlag(QStringLiteral("append"), QStringLiteral("..."), &line.append);
//   if (parser.parse(args, line) && !line.out.isEmpty() && line.file.isEmpty())
//       line.fail(QStringLiteral("--save-as needs FILE"));
//   ...
//   if (line.answered()) return line.answer(); // help, version or a usage fault

#include "platform/app/programinfo.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace platform::app {

// The shared part of a parsed command line; each program derives its own with its fields.
struct CommandLine {
    bool help = false;    // --help or -h
    bool version = false; // --version
    QString error;        // a usage fault: what is wrong, without the usage
    QString usage;        // the help text: usage forms, arguments, options
    QString program;      // "diskview"
    QString versionText;  // "diskview 1.1.0"

    void fail(const QString& reason) {
        if (error.isEmpty())
            error = reason;
    }
    // True when the program is not to run: help or version asked, or the line is wrong.
    bool answered() const { return help || version || !error.isEmpty(); }
    // Prints what was asked (help or version on stdout; they win over a fault the program found)
    // or the fault and the usage on stderr, and gives the exit status: 0, or 2 for a usage fault.
    int answer() const;
};

class CommandLineParser {
public:
    explicit CommandLineParser(const ProgramInfo& program);

    // The one optional file argument (a file manager opens files this way).
    void addFile(const QString& valueName, const QString& description, QString* target);
    // An option with a value, `--name VALUE` or `--name=VALUE`, given at most once.
    void addOption(const QString& name, const QString& valueName, const QString& description,
                   QString* target);
    // An option without a value, `--name`, given at most once; sets *target when given.
    void addFlag(const QString& name, const QString& description, bool* target);
    // A form of use for the usage lines, without the program name ("FILE --save-as OUT.txt").
    // Without any, the usage shows one form made of the declarations.
    void addForm(const QString& form);

    // args without the program name. Fills the declared targets, the help and version requests
    // and the usage; false on a usage fault (then `line.error` says what is wrong).
    bool parse(const QStringList& args, CommandLine& line) const;
    QString usage() const;

private:
    struct Option {
        QString name, valueName, description; // a flag has no value name
        QString* target = nullptr;
        bool* flag = nullptr;
    };
    ProgramInfo program_;
    std::vector<Option> options_;
    Option file_{};
    QStringList forms_;
};

} // namespace platform::app
