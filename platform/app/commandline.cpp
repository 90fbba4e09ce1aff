#include "platform/app/commandline.h"

#include <QCommandLineParser>
#include <algorithm>
#include <cstdio>

namespace platform::app {

namespace {
const QString kHelp = QStringLiteral("help");
const QString kVersion = QStringLiteral("version");

// "--name VALUE", or "--name" for a flag.
QString spelling(const QString& name, const QString& valueName) {
    return valueName.isEmpty() ? QStringLiteral("--") + name
                               : QStringLiteral("--%1 %2").arg(name, valueName);
}

void print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// "  name   description" lines with the descriptions in one column.
QString table(const QList<QPair<QString, QString>>& rows) {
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
        QString form =
            file_.target ? QLatin1Char('[') + file_.valueName + QLatin1Char(']') : QString();
        for (const Option& option : options_)
            form += QStringLiteral(" [%1]").arg(spelling(option.name, option.valueName));
        forms.append(form.trimmed());
    }
    forms.append(QStringLiteral("--help | --version"));
    QString text;
    for (qsizetype i = 0; i < forms.size(); ++i)
        text += (i == 0 ? QStringLiteral("usage: ") : QStringLiteral("       ")) + program_.name +
                QLatin1Char(' ') + forms[i] + QLatin1Char('\n');
    if (file_.target)
        text += QStringLiteral("\nArguments:\n") + table({{file_.valueName, file_.description}});
    QList<QPair<QString, QString>> rows;
    for (const Option& option : options_)
        rows.append({spelling(option.name, option.valueName), option.description});
    rows.append({QStringLiteral("-h, --help"), QStringLiteral("prints this help and exits")});
    rows.append({QStringLiteral("--version"), QStringLiteral("prints the version and exits")});
    return text + QStringLiteral("\nOptions:\n") + table(rows);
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
    if (!parser.parse(QStringList(program_.name) + args)) {
        line.fail(parser.errorText());
        return false;
    }
    // Each option's appearances: values() and isSet() do not tell a flag given twice.
    const QStringList given = parser.optionNames();
    line.help = parser.isSet(kHelp);
    line.version = parser.isSet(kVersion);
    for (const Option& option : options_) {
        const QStringList values = parser.values(option.name);
        if (given.count(option.name) > 1)
            line.fail(QStringLiteral("--%1 is given more than once.").arg(option.name));
        else if (option.flag)
            *option.flag = parser.isSet(option.name);
        else if (!values.isEmpty() && values.front().isEmpty())
            line.fail(QStringLiteral("--%1 needs %2.").arg(option.name, option.valueName));
        else if (!values.isEmpty())
            *option.target = values.front();
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > (file_.target ? 1 : 0))
        line.fail(QStringLiteral("Unexpected argument '%1'.").arg(files.back()));
    else if (!files.isEmpty())
        *file_.target = files.front();
    return line.error.isEmpty();
}

} // namespace platform::app
