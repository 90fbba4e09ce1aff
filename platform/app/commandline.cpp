/*
 * Turns a program's declarations of its file argument, options, flags and usage forms into a help
 * text and a filled CommandLine. Call the add methods before usage() or parse(), since both read
 * the declarations. parse() lets QCommandLineParser split the arguments and rewords its refusals
 * into Russian through parseFault. It then checks repeats, empty values and extra files, and
 * writes the declared targets. CommandLine::answer() prints the outcome.
 */
#include "platform/app/commandline.h"

#include <QCommandLineParser>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace platform::app {

namespace {
const QString kHelp = QStringLiteral("help");
const QString kVersion = QStringLiteral("version");
// Heads the usage forms. The packaging's manual pages read the synopsis from these lines.
const QString kUsageHead = QStringLiteral("Использование: ");

// "--name VALUE", or "--name" for a flag.
QString spelling(const QString& name, const QString& valueName) {
    // "save-as" with "OUT.txt" gives "--save-as OUT.txt"; an empty value name gives "--append".
    return valueName.isEmpty() ? QStringLiteral("--") + name
                               : QStringLiteral("--%1 %2").arg(name, valueName);
}

void print(std::FILE* stream, const QString& text) {
    // Flushed at once, so help or a fault is fully written before the program returns its status.
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// What QCommandLineParser refused, in the programs' language, told from the arguments rather than
// from Qt's own texts (English, or whatever a translator makes of them): an unknown option, a
// value given to an option without one ("--append=yes"), or an option whose value is missing
// (it came last).
QString parseFault(const QCommandLineParser& parser, const QStringList& args,
                   const std::function<bool(const QString&)>& takesValue) {
    // Unknown options are reported first; a one-letter name gets a single dash, so "x" becomes
    // "-x".
    if (const QStringList unknown = parser.unknownOptionNames(); !unknown.isEmpty()) {
        const QString& name = unknown.front();
        return QStringLiteral("неизвестный параметр: %1")
            .arg((name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name);
    }
    // Scanning stops at "--", because what follows it is positional, even if it looks like an
    // option.
    for (const QString& arg : args) {
        if (arg == QLatin1String("--"))
            break;
        // The text between "--" and the first "=", so "--append=yes" gives "append"; it is only
        // used for arguments that start with "--".
        const QString name = arg.mid(2).section(QLatin1Char('='), 0, 0);
        if (arg.startsWith(QLatin1String("--")) && arg.contains(QLatin1Char('=')) &&
            !takesValue(name))
            return QStringLiteral("--%1: этот параметр задается без значения").arg(name);
    }
    // The remaining case names the last argument; with no arguments, the name is empty.
    return QStringLiteral("%1: не указано значение").arg(args.isEmpty() ? QString() : args.back());
}

// "  name   description" lines with the descriptions in one column.
QString table(const QList<QPair<QString, QString>>& rows) {
    // The descriptions start two spaces past the longest name; with "--append" and "--save-as
    // OUT.txt" (17 characters), every name is padded to 19.
    qsizetype width = 0;
    for (const auto& row : rows)
        width = std::max(width, row.first.size());
    QString text;
    for (const auto& row : rows)
        text += QStringLiteral("  ") + row.first.leftJustified(width + 2) + row.second +
                QLatin1Char('\n');
    return text;
}
} // namespace

int CommandLine::answer() const {
    // Help is checked before version, and both before the fault, so help wins. Run calls this only
    // when answered() is true.
    if (help)
        print(stdout, usage);
    else if (version)
        print(stdout, versionText + QLatin1Char('\n'));
    else if (!error.isEmpty())
        print(stderr, program + QStringLiteral(": ") + error + QStringLiteral("\n\n") + usage);
    return help || version ? 0 : 2;
}

CommandLineParser::CommandLineParser(const ProgramInfo& program) : program_(program) {}

void CommandLineParser::addFile(const QString& valueName, const QString& description,
                                QString* target) {
    // A non-null target marks the file argument as declared; calling this again replaces the
    // earlier one.
    file_ = {QString(), valueName, description, target, nullptr};
}

void CommandLineParser::addOption(const QString& name, const QString& valueName,
                                  const QString& description, QString* target) {
    options_.push_back({name, valueName, description, target, nullptr});
}

void CommandLineParser::addFlag(const QString& name, const QString& description, bool* target) {
    options_.push_back({name, QString(), description, nullptr, target});
}

void CommandLineParser::addForm(const QString& form) {
    forms_.append(form);
}

QString CommandLineParser::usage() const {
    QStringList forms = forms_;
    if (forms.isEmpty()) {
        // Built from the declarations, for example "[FILE] [--save-as OUT.txt] [--append]".
        // trimmed() drops the leading space when there is no file.
        QString form =
            file_.target ? QLatin1Char('[') + file_.valueName + QLatin1Char(']') : QString();
        for (const Option& option : options_)
            form += QStringLiteral(" [%1]").arg(spelling(option.name, option.valueName));
        forms.append(form.trimmed());
    }
    // The help and version form always comes last, even after the forms a program added itself.
    forms.append(QStringLiteral("--help | --version"));
    const QString head = kUsageHead;
    QString text;
    // Later forms are indented by the head's length, so all forms line up under the first one.
    for (qsizetype i = 0; i < forms.size(); ++i)
        text += (i == 0 ? head : QString(head.size(), QLatin1Char(' '))) + program_.name +
                QLatin1Char(' ') + forms[i] + QLatin1Char('\n');
    if (file_.target)
        text += QStringLiteral("\nАргументы:\n") + table({{file_.valueName, file_.description}});
    QList<QPair<QString, QString>> rows;
    for (const Option& option : options_)
        rows.append({spelling(option.name, option.valueName), option.description});
    rows.append({QStringLiteral("-h, --help"), QStringLiteral("выводит эту справку")});
    rows.append({QStringLiteral("--version"), QStringLiteral("выводит версию программы")});
    return text + QStringLiteral("\nПараметры:\n") + table(rows);
}

bool CommandLineParser::parse(const QStringList& args, CommandLine& line) const {
    line.program = program_.name;
    line.usage = usage();
    line.versionText = program_.name + QLatin1Char(' ') + program_.version;

    QCommandLineParser parser;
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), kHelp}));
    parser.addOption(QCommandLineOption(kVersion));
    for (const Option& option : options_)
        parser.addOption(QCommandLineOption(option.name, option.description, option.valueName));
    // QCommandLineParser takes the first element as the program name, so it is put in front.
    if (!parser.parse(QStringList(program_.name) + args)) {
        line.fail(parseFault(parser, args, [this](const QString& name) {
            return std::any_of(options_.begin(), options_.end(), [&](const Option& option) {
                // Only options declared with a value may be given one; an undeclared name also
                // counts as not taking one.
                return option.name == name && !option.flag;
            });
        }));
        return false;
    }
    // Each option's appearances: values() and isSet() do not tell a flag given twice.
    const QStringList given = parser.optionNames();
    line.help = parser.isSet(kHelp);
    line.version = parser.isSet(kVersion);
    for (const Option& option : options_) {
        const QStringList values = parser.values(option.name);
        // fail() keeps only the first fault, so later faults in this loop change nothing.
        if (given.count(option.name) > 1)
            line.fail(QStringLiteral("--%1: параметр задан больше одного раза").arg(option.name));
        else if (option.flag)
            *option.flag = parser.isSet(option.name);
        else if (!values.isEmpty() && values.front().isEmpty())
            line.fail(QStringLiteral("--%1: не указано %2").arg(option.name, option.valueName));
        else if (!values.isEmpty())
            *option.target = values.front();
    }
    const QStringList files = parser.positionalArguments();
    // One file is allowed if declared, otherwise none; with a file declared, "a b" is refused as
    // "лишний аргумент: b".
    if (files.size() > (file_.target ? 1 : 0))
        line.fail(QStringLiteral("лишний аргумент: %1").arg(files.back()));
    else if (!files.isEmpty())
        *file_.target = files.front();
    // This is also false when `line` already held a fault before parse was called.
    return line.error.isEmpty();
}

} // namespace platform::app
