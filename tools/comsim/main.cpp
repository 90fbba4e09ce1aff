// comsim: a simulated ЗОРБЕЛ.01, .02 or .03 on a pseudo-terminal, for trying comload by hand.
// Prints the port to give comload (--port) and answers until interrupted.

#include "comload/core/generations.h"
#include "tools/comsim/instrument.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <cstdio>

namespace {

// Reads "C.B.A" into bytes A, B, C, so "19.02.07" gives {7, 2, 19}; a part that is not a number or
// exceeds 255 gives false, and earlier bytes may already be written.
bool ParseVersion(const QString& text, std::array<std::uint8_t, 3>& version) {
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return false;
    // Given as shown by the program, "C.B.A".
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const uint value = parts[2 - i].toUInt(&ok);
        if (!ok || value > 255)
            return false;
        version[i] = static_cast<std::uint8_t>(value);
    }
    return true;
}

// Prints the reason and gives exit status 2.
int Fail(const QString& text) {
    std::fprintf(stderr, "comsim: %s\n", qPrintable(text));
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Simulated ZORBEL.01/.02/.03 on a pseudo-terminal. Run comload with "
                       "--port set to the printed path. Like the instrument, it sends an archive "
                       "to its end even when comload closes the port (Cancel), and answers a \"V\" "
                       "that came meanwhile after it."));
    parser.addHelpOption();
    const QCommandLineOption generation(
        {QStringLiteral("g"), QStringLiteral("generation")},
        QStringLiteral("the instrument: 1 = ZORBEL.01, 2 = ZORBEL.02, 3 = ZORBEL.03 (as comload's "
                       "--generation)"),
        QStringLiteral("1|2|3"), QStringLiteral("3"));
    const QCommandLineOption version(
        QStringLiteral("version"),
        QStringLiteral("software version as shown, C.B.A; a ZORBEL.03 before 19.02.07 sends the "
                       "earlier 46-byte basic records"),
        QStringLiteral("text"), QStringLiteral("19.02.07"));
    const QCommandLineOption records(
        QStringLiteral("records"),
        QStringLiteral("record counts of the basic, individual and deviations sections; a "
                       "ZORBEL.02 has one section of measurements of both methods: one count n1"),
        QStringLiteral("n1,n2,n3"), QStringLiteral("5,3,2"));
    const QCommandLineOption image(
        QStringLiteral("image"),
        QStringLiteral("send this raw image file instead of a generated one"),
        QStringLiteral("file"));
    const QCommandLineOption paced(
        QStringLiteral("paced"),
        QStringLiteral("send at the 960 characters per second of 9600 baud"));
    const QCommandLineOption fault(QStringLiteral("fault"),
                                   QStringLiteral("how the instrument misbehaves, one of:\n") +
                                       comsim::FaultDescriptions().join(QLatin1Char('\n')),
                                   QStringLiteral("name"), QStringLiteral("none"));
    parser.addOptions({generation, version, records, image, paced, fault});
    // Stops the program for --help or a command line it cannot parse.
    parser.process(app);

    comsim::InstrumentConfig config;
    // The generation digit the instrument puts in its identification answer, for the value
    // comload's --generation takes.
    const comload::Generation* given = comload::generationOfOption(parser.value(generation));
    if (!given)
        return Fail(
            QStringLiteral("generation must be %1")
                .arg(comload::generationOptions(QStringLiteral(", "), QStringLiteral(" or "))));
    // The instrument uses this digit both to generate its image and in its identification answer.
    config.generationDigit = static_cast<char>('0' + given->code);
    if (!ParseVersion(parser.value(version), config.version))
        return Fail(QStringLiteral("version must be C.B.A with numbers 0-255"));
    // Three counts; a ЗОРБЕЛ.02, whose image has one section, takes one (or three, of which the
    // first is sent).
    const QStringList counts = parser.value(records).split(QLatin1Char(','));
    // The layout's section count decides whether a single count is allowed: with one section, both
    // "7" and "7,0,0" pass; otherwise only three counts do.
    const int sections = given->layout(comload::Zorb03Layout::Current).sectionCount;
    if (counts.size() != 3 && counts.size() != sections)
        return Fail(sections == 1 ? QStringLiteral("records must be one count n1 (or n1,n2,n3)")
                                  : QStringLiteral("records must be three counts n1,n2,n3"));
    for (int i = 0; i < 3; ++i) {
        // Counts that are not given become 0 and are valid, so "7" gives {7, 0, 0}.
        bool ok = i >= counts.size();
        config.counts[i] = ok ? 0 : counts[i].toInt(&ok);
        // Capped at 65535, which fits the 16-bit count word that GenerateImage writes for the
        // deviations.
        if (!ok || config.counts[i] < 0 || config.counts[i] > 65535)
            return Fail(QStringLiteral("a record count must be a number 0-65535"));
    }
    // An image file replaces the generated image; an empty file leaves the generated one, because
    // Instrument generates whenever the image is empty.
    if (parser.isSet(image)) {
        QFile file(parser.value(image));
        if (!file.open(QIODevice::ReadOnly))
            return Fail(file.errorString());
        config.image = file.readAll();
    }
    config.paced = parser.isSet(paced);
    // Names are matched exactly against the fault table; "none" is the default.
    const std::optional<comsim::Fault> chosen = comsim::FaultFromName(parser.value(fault));
    if (!chosen)
        return Fail(QStringLiteral("unknown fault"));
    config.fault = *chosen;

    // The instrument runs on this main thread's event loop rather than in an InstrumentThread.
    comsim::Instrument instrument(config);
    QString error;
    if (!instrument.Open(&error))
        return Fail(error);
    instrument.Start();
    // Flushed at once so that whatever reads stdout gets the path before the event loop starts.
    std::printf("%s\n", qPrintable(instrument.portPath()));
    std::fflush(stdout);
    // Answers from this loop until the process is interrupted.
    return app.exec();
}
