#include "comload/core/tablecommands.h"

#include "platform/files/inputfile.h"

#include <QFile>
#include <QFileInfo>

namespace comload {

using platform::dbf::Status;
using platform::dbf::Table;

namespace {

std::vector<platform::dbf::Row> tableRows(const DecodedImage& decoded) {
    std::vector<platform::dbf::Row> rows;
    rows.reserve(decoded.rows.size());
    for (const MeasurementRow& row : decoded.rows)
        rows.push_back(toTableRow(row));
    return rows;
}

} // namespace

ImageFile loadImageFile(const QString& path) {
    QFile file(path);
    if (const QString refused = platform::files::openRegularFile(file, QIODevice::ReadOnly);
        !refused.isEmpty())
        return {QStringLiteral("Не удается открыть файл %1: %2").arg(path, refused), {}};
    if (file.size() > kImageBufferSize)
        return {QStringLiteral("Файл %1 длиннее образа памяти прибора (%2 байт)")
                    .arg(path)
                    .arg(kImageBufferSize),
                {}};
    QByteArray bytes = file.read(kImageBufferSize + 1);
    if (bytes.size() > kImageBufferSize) // grew while being read
        return {QStringLiteral("Файл %1 длиннее образа памяти прибора (%2 байт)")
                    .arg(path)
                    .arg(kImageBufferSize),
                {}};
    return {{}, bytes};
}

QString instrumentName(int instrumentType) {
    switch (instrumentType) {
    case 1:
        return QStringLiteral("ЗОРБЕЛ.01");
    case 3:
        return QStringLiteral("ЗОРБЕЛ.03");
    default:
        return QStringLiteral("ЗОРБЕЛ.02");
    }
}

bool nameTaken(const QString& path) {
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

QString existingFileRefusal(const QString& path) {
    if (!nameTaken(path))
        return {};
    return QStringLiteral("Файл %1 уже существует: новая таблица не записана поверх него.")
        .arg(path);
}

TableOutcome createTableFromImage(const QString& path, std::span<const std::uint8_t> image,
                                  int instrumentType, Zorb03Layout layout) {
    const DecodedImage decoded = decodeImage(image, instrumentType, layout, std::nullopt);
    if (!decoded.ok())
        return {decoded.error, {}, {}};
    if (Status created = Table::create(path, measurementFields(), tableRows(decoded)); !created)
        return {created.text, {}, {}};
    return {};
}

namespace {

bool hasLiveRow(const Table& table) {
    for (std::int64_t row = 0; row < table.rowCount(); ++row) {
        if (!table.isDeleted(row))
            return true;
    }
    return false;
}

// The InstrumentType whose decoder an append runs: 3 and 1 as they are, any other as ЗОРБЕЛ.02.
int appendedType(int instrumentType) {
    return instrumentType == 1 || instrumentType == 3 ? instrumentType : 5;
}

} // namespace

TableOutcome appendImage(Table& table, std::span<const std::uint8_t> image, int instrumentType,
                         Zorb03Layout layout) {
    if (const int tableType = instrumentTypeOfTable(table);
        hasLiveRow(table) && tableType != appendedType(instrumentType))
        return {QStringLiteral("Таблица содержит измерения %1, а принят архив %2. Измерения "
                               "другого прибора в эту таблицу не добавлены.")
                    .arg(instrumentName(tableType), instrumentName(instrumentType)),
                {},
                {}};
    AppendReference reference;
    reference.basic = newestStoredStamp(table, 0);
    reference.individual = newestStoredStamp(table, 1);
    reference.any = newestStoredStamp(table, std::nullopt);
    DecodedImage decoded = decodeImage(image, instrumentType, layout, reference);
    if (!decoded.ok())
        return {decoded.error, {}, {}};
    if (Status appended = table.append(tableRows(decoded)); !appended)
        return {appended.text, {}, {}};
    QString notice;
    if (appendedType(instrumentType) == 1)
        notice = QStringLiteral("ЗОРБЕЛ.01 не хранит дату измерения: добавлены все %1 записей")
                     .arg(decoded.rows.size());
    return {{}, std::move(decoded.reports), notice};
}

Status openMeasurementTable(Table& table, const QString& path) {
    if (Status opened = table.open(path); !opened)
        return opened;
    if (!hasMeasurementSchema(table)) {
        table.close();
        return Status::fail(Status::Kind::Damaged,
                            QStringLiteral("Файл %1 не является таблицей измерений").arg(path));
    }
    return {};
}

QString openFailureText(const Status& status) {
    return status.kind == Status::Kind::Damaged || status.text.isEmpty() ? kDamagedTable
                                                                         : status.text;
}

int instrumentTypeOfTable(const Table& table) {
    for (std::int64_t row = 0; row < table.rowCount(); ++row) {
        if (table.isDeleted(row))
            continue;
        const auto type = table.number(row, column::TYPE);
        if (type == 3.0)
            return 3;
        if (type == 2.0 || type == 5.0)
            return 5;
        return 1;
    }
    return 1;
}

} // namespace comload
