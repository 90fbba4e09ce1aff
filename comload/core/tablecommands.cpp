/*
 * Carries out the table file commands without a window: reading an image file bounded by the
 * instrument's buffer, writing a new table from a decoded image, appending an image's newer
 * records to an open table, and opening a file as a measurement table. Each command returns a
 * status or outcome holding an error text and a failure kind, so the caller only has to show it.
 * Creating and appending both decode the image and convert its rows with tableRows before anything
 * is written, so a refused image leaves the file untouched. Opening tells a damaged file from an
 * archive of the other program by exact size arithmetic.
 */
#include "comload/core/tablecommands.h"

#include "comload/core/generations.h"
#include "platform/files/fileerror.h"
#include "platform/files/inputfile.h"

#include <QFile>
#include <QFileInfo>

namespace comload {

using platform::dbf::Status;
using platform::dbf::Table;

namespace {

// Converts each decoded measurement row to a table row in the decoder's order; create and append
// both use it, so they write identical rows.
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
    // openRegularFile returns an empty text on success and the reason otherwise; the reason goes
    // into the user's message with the path.
    if (const QString refused = platform::files::openRegularFile(file, QIODevice::ReadOnly);
        !refused.isEmpty())
        return {QStringLiteral("Не удается открыть файл %1: %2").arg(path, refused), {}};
    // Checking the size before reading refuses an oversized file without reading it; a file of
    // exactly kImageBufferSize bytes (65536) passes.
    if (file.size() > kImageBufferSize)
        return {QStringLiteral("Файл %1 длиннее образа памяти прибора (%2 байт)")
                    .arg(path)
                    .arg(kImageBufferSize),
                {}};
    // Reading one byte more than the buffer lets the second check catch a file that grew after its
    // size was taken: 65537 bytes read means it no longer fits.
    QByteArray bytes = file.read(kImageBufferSize + 1);
    if (bytes.size() > kImageBufferSize) // grew while being read
        return {QStringLiteral("Файл %1 длиннее образа памяти прибора (%2 байт)")
                    .arg(path)
                    .arg(kImageBufferSize),
                {}};
    // An empty error marks success, so ok() is true even for an empty file.
    return {{}, bytes};
}

QString instrumentName(int instrumentType) {
    return appendedGeneration(instrumentType).name;
}

bool nameTaken(const QString& path) {
    // isSymLink is asked as well because exists follows links and is false for a dangling one,
    // which still occupies the name.
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

QString existingFileRefusal(const QString& path) {
    if (!nameTaken(path))
        return {};
    return QStringLiteral("Файл %1 уже существует: новая таблица не записана поверх него.")
        .arg(path);
}

TableOutcome createTableFromImage(const QString& path, std::span<const std::uint8_t> image,
                                  int instrumentType, Zorb03Layout layout,
                                  platform::files::Place place) {
    // No append reference is given, so a new table takes every record of the image.
    const DecodedImage decoded = decodeImage(image, instrumentType, layout, std::nullopt);
    if (!decoded.ok())
        return {decoded.error, {}, {}, Status::Kind::Invalid};
    const std::vector<platform::dbf::Row> rows = tableRows(decoded);
    // A file that took a free name during the download (which takes minutes) stays: the write
    // keeps the new table beside it and says so. A file the user agreed to replace that is no
    // regular file by now is refused.
    if (Status created = Table::create(path, measurementFields(), rows, place); !created)
        return {created.text, {}, {}, created.kind};
    // A default outcome has an empty error and Kind::Ok, which the caller reads as success.
    return {};
}

namespace {

// A table holding only deleted rows counts as empty here, so an image of any generation may be
// appended to it.
bool hasLiveRow(const Table& table) {
    for (std::int64_t row = 0; row < table.rowCount(); ++row) {
        if (!table.isDeleted(row))
            return true;
    }
    return false;
}

} // namespace

TableOutcome appendImage(Table& table, std::span<const std::uint8_t> image, int instrumentType,
                         Zorb03Layout layout) {
    const Generation& appended = appendedGeneration(instrumentType);
    // The generations are compared by address, so both calls must yield a reference to the same
    // Generation object for the image to be accepted.
    if (const Generation& stored = generationOfTable(table);
        hasLiveRow(table) && &stored != &appended)
        return {QStringLiteral("Таблица содержит измерения %1, а принят архив %2. Измерения "
                               "другого прибора в эту таблицу не добавлены.")
                    .arg(stored.name, appended.name),
                {},
                {},
                Status::Kind::Invalid};
    // The newest stamps stored for method 0, method 1 and over all rows are passed to the decoder,
    // which uses them to keep only records newer than the table's.
    AppendReference reference;
    reference.basic = newestStoredStamp(table, 0);
    reference.individual = newestStoredStamp(table, 1);
    reference.any = newestStoredStamp(table, std::nullopt);
    DecodedImage decoded = decodeImage(image, instrumentType, layout, reference);
    if (!decoded.ok())
        return {decoded.error, {}, {}, Status::Kind::Invalid};
    // The whole decoded batch goes to one append call; its status kind is passed on, so the caller
    // can tell the table's own refusal from an invalid image.
    if (Status written = table.append(tableRows(decoded)); !written)
        return {written.text, {}, {}, written.kind};
    QString notice;
    // A generation without dates cannot be compared with the stored stamps, so all its records
    // were appended and the notice gives their count.
    if (!appended.dated)
        notice = QStringLiteral("%1 не хранит дату измерения: добавлены все %2 записей")
                     .arg(appended.name)
                     .arg(decoded.rows.size());
    return {{}, std::move(decoded.reports), notice};
}

namespace {

// An archive file of the ЗОРБЕЛ.04's program, which also proposes the extension .db. It has no
// magic number: protocol major 1 or 2, minor, a u16 record count of at most 999, the records (42
// bytes each for major 1, 54 for major 2) and a u16 CRC, and nothing more.
namespace usbarchive {
// Header bytes: major, minor, then the record count as a little-endian u16.
constexpr qint64 kHeader = 4;
constexpr qint64 kCrc = 2;
constexpr qint64 kMaxRecords = 999;
constexpr qint64 kRecordV1 = 42;
constexpr qint64 kRecordV2 = 54;
} // namespace usbarchive

bool isUsbArchive(const QString& path) {
    QFile file(path);
    if (!platform::files::openRegularFile(file, QIODevice::ReadOnly).isEmpty())
        return false;
    const QByteArray head = file.read(usbarchive::kHeader);
    if (head.size() < usbarchive::kHeader)
        return false;
    const auto major = static_cast<std::uint8_t>(head[0]);
    // The count is little-endian in bytes 2 and 3: bytes 0x0A and 0x00 give 10 records.
    const qint64 count =
        static_cast<std::uint8_t>(head[2]) | (qint64(static_cast<std::uint8_t>(head[3])) << 8);
    if ((major != 1 && major != 2) || count > usbarchive::kMaxRecords)
        return false;
    const qint64 record = major == 1 ? usbarchive::kRecordV1 : usbarchive::kRecordV2;
    // Only an exact size matches: major 2 with 10 records needs 4 + 10 × 54 + 2 = 546 bytes, and a
    // byte more or less means the file is not such an archive.
    return file.size() == usbarchive::kHeader + count * record + usbarchive::kCrc;
}

} // namespace

Status openMeasurementTable(Table& table, const QString& path) {
    Status opened = table.open(path);
    // A file the table layer opens but whose fields are not the measurement schema is closed again
    // and reported as Damaged, so it goes through the same archive test as a file the table layer
    // rejects.
    if (opened && !hasMeasurementSchema(table)) {
        table.close();
        opened = Status::fail(Status::Kind::Damaged,
                              QStringLiteral("Файл %1 не является таблицей измерений").arg(path));
    }
    // Only a Damaged result is tested for the archive layout; a missing or locked file keeps its
    // own reason.
    if (opened.kind == Status::Kind::Damaged && isUsbArchive(path))
        return Status::fail(Status::Kind::Invalid, usbArchiveRefusal(path));
    return opened;
}

QString usbArchiveRefusal(const QString& path) {
    return QStringLiteral("Файл %1 — архив прибора ЗОРБЕЛ.04 (программа usbload), а не таблица "
                          "измерений ЗОРБЕЛ.01, .02, .03. Откройте его в usbload.")
        .arg(path);
}

QString openFailureText(const Status& status) {
    // Damaged, or any failure without a text, gets the fixed damaged-table message; other kinds
    // show their own text.
    return status.kind == Status::Kind::Damaged || status.text.isEmpty() ? kDamagedTable
                                                                         : status.text;
}

int instrumentTypeOfTable(const Table& table) {
    return generationOfTable(table).code;
}

} // namespace comload
