/*
 * Checks and runs the table part of the command line. checkTableBatch refuses conflicting options
 * before any file is opened. RunTableBatch then creates a measurement table, or appends to one,
 * from an image that is either read from a file or downloaded through the HeadlessDownload it is
 * given. For a file, readingOfImage decides the instrument type and layout from the options, the
 * origin file written beside the image, or a default, and writes its warnings to err. Failures go
 * to err, while append reports and notices go to out.
 */
#include "comload/session/tablebatch.h"

#include "comload/core/generations.h"
#include "comload/core/imageorigin.h"
#include "comload/core/tablecommands.h"
#include "comload/session/tablesessions.h"

#include <QRegularExpression>

namespace comload {

QString checkTableBatch(const TableBatch& batch) {
    // The checks run in a fixed order and the first one that fails gives the message, so only one
    // conflict is reported at a time.
    if (batch.create && batch.append)
        return QStringLiteral("--create и --append не задаются вместе");
    // Without --create or --append, the image options have nothing to act on and are refused; an
    // empty return means the options are accepted.
    if (!batch.requested()) {
        if (!batch.image.isEmpty() || !batch.generation.isEmpty() ||
            !batch.softwareVersion.isEmpty())
            return QStringLiteral(
                "--image, --generation и --software-version нужны только с --create или --append");
        return {};
    }
    if (batch.table.isEmpty())
        return batch.create ? QStringLiteral("--create: укажите таблицу TABLE.db")
                            : QStringLiteral("--append: укажите таблицу TABLE.db");
    // --generation and --software-version only describe how a file image is decoded, so they need
    // --image.
    if (batch.image.isEmpty() && (!batch.generation.isEmpty() || !batch.softwareVersion.isEmpty()))
        return QStringLiteral("--generation и --software-version нужны только с --image");
    // The image and the port are two alternative sources for the same image.
    if (!batch.image.isEmpty() && !batch.port.isEmpty())
        return QStringLiteral("--port и --image не задаются вместе");
    if (!batch.generation.isEmpty() && !generationOfOption(batch.generation))
        return QStringLiteral("--generation: укажите %1")
            .arg(generationOptions(QStringLiteral(", "), QStringLiteral(" или ")));
    // Exactly six digits are accepted: 123456 passes, while 12345 and 1234567 are refused.
    if (!batch.softwareVersion.isEmpty() &&
        !QRegularExpression(QStringLiteral("^\\d{6}$")).match(batch.softwareVersion).hasMatch())
        return QStringLiteral("--software-version: укажите шесть цифр (NNNNNN)");
    return {};
}

namespace {

struct ImageReading {
    int instrumentType = kImageFileCode;
    Zorb03Layout layout = Zorb03Layout::Current;
    QString error; // the image file is not decoded
};

// How an image file is decoded: as the options say, else as its origin file (written by
// --receive) says, else as a ЗОРБЕЛ.03 of the current layout. Where an option and the origin file
// disagree the option wins, and `err` says so.
ImageReading readingOfImage(const TableBatch& batch, std::span<const std::uint8_t> bytes,
                            QTextStream& err) {
    const ImageOrigin origin = readImageOrigin(batch.image, bytes);
    const QString originPath = imageOriginPath(batch.image);
    const QString generationValues =
        generationOptions(QStringLiteral(", "), QStringLiteral(" или "));
    const Generation* given = generationOfOption(batch.generation);
    const bool known = origin.state == ImageOrigin::State::Known;
    // An unusable origin file is an error only when --generation is not given; with it, the
    // problem is printed and the options decide how the image is read.
    if (origin.state == ImageOrigin::State::Unusable) {
        const QString why = QStringLiteral("Файл %1 не подходит к образу %2: %3.")
                                .arg(originPath, batch.image, origin.error);
        if (!given)
            return {kImageFileCode, Zorb03Layout::Current,
                    why + QStringLiteral(" Укажите прибор параметром --generation (%1), для "
                                         "ЗОРБЕЛ.03 и --software-version.")
                              .arg(generationValues)};
        err << why << QStringLiteral(" Образ читается по заданным параметрам.") << Qt::endl;
    }
    ImageReading reading;
    // Precedence: the --generation option, then the origin file, then kImageFileCode.
    reading.instrumentType = given ? given->code : known ? origin.instrumentType : kImageFileCode;
    // Disagreements are only warnings, written to err; the given option is used.
    if (known && given && given->code != origin.instrumentType)
        err << QStringLiteral("Внимание: по файлу %1 образ принят с прибора %2, а задан "
                              "--generation %3: образ читается как образ %4.")
                   .arg(originPath, instrumentName(origin.instrumentType), batch.generation,
                        given->name)
            << Qt::endl;
    const bool versionGiven = !batch.softwareVersion.isEmpty();
    if (known && versionGiven && batch.softwareVersion != origin.versionNumber)
        err << QStringLiteral("Внимание: по файлу %1 версия ПО прибора %2, а задана "
                              "--software-version %3: образ читается по версии %3.")
                   .arg(originPath, origin.versionNumber, batch.softwareVersion)
            << Qt::endl;
    reading.layout = layoutForVersion(versionGiven ? batch.softwareVersion
                                      : known      ? origin.versionNumber
                                                   : QString());
    // Once anything names the generation, the image is not test-decoded here.
    if (given || known)
        return reading;
    // The image is test-decoded as the default instrument; if that works, the default reading is
    // accepted without any warning.
    const DecodedImage asDefault = decodeImage(bytes, kImageFileCode, reading.layout, std::nullopt);
    if (asDefault.ok())
        return reading;
    // Nothing names the generation and the default does not fit: say so, and which one fits.
    QStringList fitting;
    // Each other generation is tried with the current layout, and every one that decodes the image
    // is suggested by its option.
    for (const Generation& other : generations())
        if (other.code != kImageFileCode &&
            decodeImage(bytes, other.code, Zorb03Layout::Current, std::nullopt).ok())
            fitting << QStringLiteral(" Как образ %1 он читается: --generation %2.")
                           .arg(other.name, other.option);
    const QString unknown =
        QStringLiteral("По файлу %1 не узнать, с какого прибора принят образ: рядом нет файла %2, "
                       "который пишет comload --receive.")
            .arg(batch.image, originPath);
    // An image no generation reads is damaged, whatever it came from.
    reading.error = fitting.isEmpty()
                        ? asDefault.error + QStringLiteral(". ") + unknown +
                              QStringLiteral(" Если это не образ %1, укажите прибор параметром "
                                             "--generation (%2).")
                                  .arg(instrumentName(kImageFileCode), generationValues)
                        : unknown +
                              QStringLiteral(" Как образ %1 (прибор по умолчанию) он не читается. "
                                             "Укажите прибор параметром --generation (%2).")
                                  .arg(instrumentName(kImageFileCode), generationValues) +
                              fitting.join(QString());
    return reading;
}

} // namespace

int RunTableBatch(const TableBatch& batch, const HeadlessDownload& download, QTextStream& out,
                  QTextStream& err) {
    // Writes any message to err and maps the outcome to the process exit code: 0 when ok, 1
    // otherwise.
    const auto told = [&err](const SessionOutcome& outcome) {
        if (!outcome.message.isEmpty())
            err << outcome.message << Qt::endl;
        return outcome.ok() ? 0 : 1;
    };
    // The sessions call this to obtain the image: from the file when --image is given, otherwise
    // by downloading it on batch.port.
    const ImageSource source = [&](SessionImage& image) -> SessionOutcome {
        if (!batch.image.isEmpty()) {
            const ImageFile file = loadImageFile(batch.image);
            if (!file.ok())
                return SessionOutcome::failed(SessionOutcome::Kind::NotReceived, file.error);
            // The bytes are copied into the session image first, so readingOfImage inspects the
            // same buffer that the session will decode.
            image.bytes.assign(file.bytes.begin(), file.bytes.end());
            const ImageReading reading = readingOfImage(batch, image.bytes, err);
            if (!reading.error.isEmpty())
                return SessionOutcome::failed(SessionOutcome::Kind::Invalid, reading.error);
            image.instrumentType = reading.instrumentType;
            image.layout = reading.layout;
            return {};
        }
        auto received = std::make_unique<InstrumentImage>();
        QString error;
        // A missing download function fails like a failed download, with an empty error text.
        if (!download || !download(batch.port, *received, &error))
            return SessionOutcome::failed(SessionOutcome::Kind::NotReceived, error);
        image = sessionImageOf(*received);
        return {};
    };
    // The command line never replaces a file with a new table: no question, a refusal.
    if (batch.create)
        return told(CreateTableSession(batch.table, {}).run(source));
    // The table stays open from its check to the append: the rows go to that file or nowhere.
    platform::dbf::Table table;
    if (const platform::dbf::Status opened = openMeasurementTable(table, batch.table); !opened)
        return told(SessionOutcome::failed(SessionOutcome::Kind::Refused, openFailureText(opened)));
    const SessionOutcome appended = AppendTableSession(table).run(source);
    // A failed append prints only its message to err; a successful one prints one line per report
    // to out, then any notice.
    if (!appended.ok())
        return told(appended);
    for (const AppendReport& report : appended.reports)
        out << appendMessage(report) << Qt::endl;
    if (!appended.notice.isEmpty())
        out << appended.notice << Qt::endl;
    return 0;
}

} // namespace comload
