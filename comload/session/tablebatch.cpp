#include "comload/session/tablebatch.h"

#include "comload/core/generations.h"
#include "comload/core/tablecommands.h"
#include "platform/files/safewrite.h"

#include <QRegularExpression>

namespace comload {

QString checkTableBatch(const TableBatch& batch) {
    if (batch.create && batch.append)
        return QStringLiteral("--create и --append не задаются вместе");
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
    if (batch.image.isEmpty() && (!batch.generation.isEmpty() || !batch.softwareVersion.isEmpty()))
        return QStringLiteral("--generation и --software-version нужны только с --image");
    if (!batch.image.isEmpty() && !batch.port.isEmpty())
        return QStringLiteral("--port и --image не задаются вместе");
    if (!batch.generation.isEmpty() && !generationOfOption(batch.generation))
        return QStringLiteral("--generation: укажите %1")
            .arg(generationOptions(QStringLiteral(", "), QStringLiteral(" или ")));
    if (!batch.softwareVersion.isEmpty() &&
        !QRegularExpression(QStringLiteral("^\\d{6}$")).match(batch.softwareVersion).hasMatch())
        return QStringLiteral("--software-version: укажите шесть цифр (NNNNNN)");
    return {};
}

int RunTableBatch(const TableBatch& batch, const HeadlessDownload& download, QTextStream& out,
                  QTextStream& err) {
    const auto failed = [&err](const QString& text) {
        err << text << Qt::endl;
        return 1;
    };
    // A new table never replaces a file, and an append needs a table it may change: both are
    // checked before anybody waits for a download.
    if (batch.create) {
        if (const QString refusal = existingFileRefusal(batch.table); !refusal.isEmpty())
            return failed(refusal);
        if (const platform::files::WriteResult possible = platform::files::canWrite(batch.table);
            !possible)
            return failed(possible.message(batch.table));
    } else {
        platform::dbf::Table table;
        if (const platform::dbf::Status opened = openMeasurementTable(table, batch.table); !opened)
            return failed(openFailureText(opened));
        if (const platform::dbf::Status writable = table.checkWritable(); !writable)
            return failed(writable.text);
    }
    std::vector<std::uint8_t> bytes;
    int instrumentType = kImageFileCode;
    Zorb03Layout layout = Zorb03Layout::Current;
    if (!batch.image.isEmpty()) {
        const ImageFile file = loadImageFile(batch.image);
        if (!file.ok())
            return failed(file.error);
        bytes.assign(file.bytes.begin(), file.bytes.end());
        if (const Generation* given = generationOfOption(batch.generation))
            instrumentType = given->code;
        layout = layoutForVersion(batch.softwareVersion);
    } else {
        auto image = std::make_unique<InstrumentImage>();
        QString error;
        if (!download || !download(batch.port, *image, &error))
            return failed(error.isEmpty() ? QStringLiteral("Данные не приняты") : error);
        const auto received = image->bytes();
        bytes.assign(received.begin(), received.end());
        instrumentType = image->InstrumentType;
        layout = layoutForVersion(image->VersionNumber);
    }

    if (batch.create) {
        const TableOutcome made = createTableFromImage(batch.table, bytes, instrumentType, layout);
        return made.ok() ? 0 : failed(made.error);
    }
    platform::dbf::Table table;
    if (const platform::dbf::Status opened = openMeasurementTable(table, batch.table); !opened)
        return failed(openFailureText(opened));
    const TableOutcome appended = appendImage(table, bytes, instrumentType, layout);
    if (!appended.ok())
        return failed(appended.error);
    for (const AppendReport& report : appended.reports)
        out << appendMessage(report) << Qt::endl;
    if (!appended.notice.isEmpty())
        out << appended.notice << Qt::endl;
    return 0;
}

} // namespace comload
