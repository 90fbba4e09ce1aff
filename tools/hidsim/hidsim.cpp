// hidsim: runs usbload (or any command) against a simulated ЗОРБЕЛ.04, for trying the program by
// hand. It preloads the fake hidapi (libhidsim_preload.so) into the command and describes the
// instrument in the HIDSIM variable that the library reads (UsbBus::configure); then the command
// replaces this process, so its exit status is the command's.
//
//   hidsim --records 25 --damaged 3             usbload with a 25-record instrument
//   hidsim --records 1000 -- usbload --download out.db

#include "tools/hidsim/usbbus.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Reports a problem with the options on stderr and returns 2, which keeps it apart from the 127
// that main returns when the command cannot be started.
int Fail(const QString& text) {
    std::fprintf(stderr, "hidsim: %s\n", qPrintable(text));
    return 2;
}

// "NAME=VALUE" for HIDSIM, or NAME alone for a switch.
QString Item(const QString& name, const QString& value = {}) {
    // An empty value yields the bare name, so a switch carries no "=": "records=25" versus
    // "noserial".
    return value.isEmpty() ? name : name + QLatin1Char('=') + value;
}

// `name`=`value` in front of what the variable holds already, joined by `separator`.
void Prepend(const char* name, const QByteArray& value, char separator) {
    // An old value is kept only when it is set and non-empty. For example, LD_PRELOAD "a.so" with
    // value "b.so" becomes "b.so:a.so", so the new entry comes first. setenv then overwrites the
    // variable.
    QByteArray joined = value;
    if (const char* old = std::getenv(name); old && *old)
        joined += separator + QByteArray(old);
    setenv(name, joined.constData(), 1);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    // Everything after the command is the command's.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    parser.setApplicationDescription(
        QStringLiteral("Runs COMMAND (usbload by default) against a simulated ZORBEL.04 on a "
                       "simulated USB bus: the fake hidapi is preloaded into it and set up from "
                       "the options below. The exit status is the command's."));
    parser.addHelpOption();
    const QCommandLineOption instruments(QStringLiteral("instruments"),
                                         QStringLiteral("instruments plugged in (default 1; 0: "
                                                        "none)"),
                                         QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption protocol(QStringLiteral("protocol"),
                                      QStringLiteral("protocol version the instrument reports "
                                                     "(default 2.0; 1.x: 42-byte records, 2.0: "
                                                     "54-byte)"),
                                      QStringLiteral("major.minor"), QStringLiteral("2.0"));
    const QCommandLineOption records(QStringLiteral("records"),
                                     QStringLiteral("measurements stored on the instrument "
                                                    "(default 20)"),
                                     QStringLiteral("n"), QStringLiteral("20"));
    const QCommandLineOption reported(
        QStringLiteral("reported"),
        QStringLiteral("the count the instrument reports instead, e.g. 1000 (more than the 999 an "
                       "archive holds); cells beyond the records answer with sample records"),
        QStringLiteral("n"));
    const QCommandLineOption damaged(
        QStringLiteral("damaged"),
        QStringLiteral("cell (from 1) the instrument reports damaged at every request; may be "
                       "given several times"),
        QStringLiteral("cell"));
    const QCommandLineOption damagedOnce(
        QStringLiteral("damaged-once"),
        QStringLiteral("cell (from 1) reported damaged at its first request only: the program's "
                       "second request reads it"),
        QStringLiteral("cell"));
    // The fault help text is built from FaultNames rather than written out by hand.
    QStringList faultNames;
    for (const std::string_view name : hidsim::FaultNames())
        faultNames << QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
    const QCommandLineOption fault(
        QStringLiteral("fault"),
        QStringLiteral("the n-th cell request (from 1) meets a fault of the link, once; name one "
                       "of: ") +
            faultNames.join(QStringLiteral(", ")),
        QStringLiteral("name@n"));
    const QCommandLineOption unplug(
        QStringLiteral("unplug-after"),
        QStringLiteral("the instrument is pulled out after answering this many cell requests"),
        QStringLiteral("n"));
    const QCommandLineOption noSerial(QStringLiteral("no-serial"),
                                      QStringLiteral("instruments without a serial number"));
    const QCommandLineOption delay(
        QStringLiteral("delay"),
        QStringLiteral("ms an unanswered read waits (1000 as the instrument's timeout; default "
                       "0, no waiting)"),
        QStringLiteral("ms"));
    parser.addOptions({instruments, protocol, records, reported, damaged, damagedOnce, fault,
                       unplug, noSerial, delay});
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("the command and its arguments; default: the "
                                                "usbload built with hidsim"),
                                 QStringLiteral("[--] [COMMAND [ARGS...]]"));
    // process handles --help and option errors itself and exits before anything below runs.
    parser.process(app);

    // instruments, protocol and records have defaults, so they always appear. Example: "--records
    // 25 --damaged 3" gives "instruments=1 protocol=2.0 records=25 damaged=3". Repeatable options
    // add one item per occurrence.
    QStringList items{Item(QStringLiteral("instruments"), parser.value(instruments)),
                      Item(QStringLiteral("protocol"), parser.value(protocol)),
                      Item(QStringLiteral("records"), parser.value(records))};
    if (parser.isSet(reported))
        items << Item(QStringLiteral("reported"), parser.value(reported));
    for (const QString& cell : parser.values(damaged))
        items << Item(QStringLiteral("damaged"), cell);
    for (const QString& cell : parser.values(damagedOnce))
        items << Item(QStringLiteral("damagedonce"), cell);
    for (const QString& named : parser.values(fault))
        items << Item(QStringLiteral("fault"), named);
    if (parser.isSet(unplug))
        items << Item(QStringLiteral("unplug"), parser.value(unplug));
    if (parser.isSet(noSerial))
        items << Item(QStringLiteral("noserial"));
    if (parser.isSet(delay))
        items << Item(QStringLiteral("delay"), parser.value(delay));
    // This same text is checked here and later handed to the command in HIDSIM.
    const QByteArray description = items.join(QLatin1Char(' ')).toUtf8();
    // The library would only say so in the command's output: a wrong option is told here.
    if (const std::string error = hidsim::UsbBus::instance().configure(description.toStdString());
        !error.empty())
        return Fail(QString::fromStdString(error).remove(QStringLiteral("hidsim: ")));

    // With no positional arguments the command is the default program named at build time.
    // Otherwise the first argument is the program, which execvp looks up through PATH.
    QStringList command = parser.positionalArguments();
    if (command.isEmpty())
        command << QStringLiteral(HIDSIM_DEFAULT_PROGRAM);
    // Overwrites any HIDSIM already in the environment, so an outer setting cannot reach the
    // command.
    setenv("HIDSIM", description.constData(), 1);
    // Prepending keeps any libraries already preloaded while putting the fake hidapi first in the
    // list.
    Prepend("LD_PRELOAD", HIDSIM_PRELOAD, ':');
#ifdef HIDSIM_SANITIZED
    // A program built with the sanitizers would refuse a library loaded before their runtime.
    Prepend("ASAN_OPTIONS", "verify_asan_link_order=0", ':');
#endif
    // The byte arrays must outlive execvp, since arguments holds pointers into their data.
    std::vector<QByteArray> bytes;
    for (const QString& argument : command)
        bytes.push_back(argument.toLocal8Bit());
    std::vector<char*> arguments;
    for (QByteArray& argument : bytes)
        arguments.push_back(argument.data());
    // execvp needs the argument array to end with a null pointer.
    arguments.push_back(nullptr);
    // Buffered output would be lost when the process image is replaced, so every stream is flushed
    // first.
    std::fflush(nullptr);
    // On success execvp does not return, and the command's exit status becomes this process's.
    execvp(arguments[0], arguments.data());
    // Reaching here means the exec failed; errno tells why, and 127 sets this apart from an option
    // error's 2.
    std::fprintf(stderr, "hidsim: %s: %s\n", arguments[0], std::strerror(errno));
    return 127;
}
