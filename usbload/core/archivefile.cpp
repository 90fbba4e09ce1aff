/*
 * Converts between an Archive and the bytes of its file, and turns each refusal into user text.
 * ArchiveFileBytes writes the header, records and CRC. LoadArchiveBytes checks the CRC over every
 * byte but the last two, lets CheckArchiveFile rank the outcome, and builds an Archive from the
 * bytes only on Loaded. ArchiveFileMessage and ArchiveFileRefusal map those statuses to text.
 */
#include "usbload/core/archivefile.h"

#include "usbload/link/crc.h"

#include <QDir>
#include <algorithm>

namespace usbload {

namespace {

// Record count, little-endian at bytes 2 and 3: bytes 0xE7, 0x03 give 999. The caller must pass at
// least 4 bytes.
std::uint16_t countOf(std::span<const std::uint8_t> head) {
    return static_cast<std::uint16_t>(head[archivefile::kCount] |
                                      (head[archivefile::kCount + 1] << 8));
}

// Whether `length` and the header in `head` are those of an archive of protocol 1 or 2.
bool hasArchiveShape(std::uint64_t length, std::span<const std::uint8_t> head) {
    // Too short for a header and CRC, or too few header bytes given: not an archive, whatever the
    // header says.
    if (length < archivefile::kHeaderSize + archivefile::kCrcSize ||
        head.size() < archivefile::kHeaderSize)
        return false;
    const std::optional<std::size_t> recordSize = RecordSize(head[archivefile::kMajor]);
    const std::uint16_t count = countOf(head);
    // The count is bounded before the length is compared. With major 2 and count 3, exactly 4 +
    // 162 + 2 = 168 bytes are needed.
    return recordSize && count <= kArchiveSlots &&
           length == archivefile::kHeaderSize + count * *recordSize + archivefile::kCrcSize;
}

} // namespace

QString ArchiveFileMessage(ArchiveFileStatus status) {
    switch (status) {
    case ArchiveFileStatus::CrcMismatch:
        return QStringLiteral("Ошибка файла CRC");
    case ArchiveFileStatus::Empty:
        return QStringLiteral("Файл пуст");
    case ArchiveFileStatus::NotAnArchive:
        return QStringLiteral("Файл не является архивом ЗОРБЕЛ.04");
    case ArchiveFileStatus::TooShort:
        return QStringLiteral("Ошибка размера файла стадия 0");
    case ArchiveFileStatus::TooManyRecords:
        return QStringLiteral("Слишком много записей");
    case ArchiveFileStatus::SizeMismatch:
        return QStringLiteral("Ошибка размера файла стадия 1");
    // Loaded and UnknownMajor give an empty string: nothing is said for them.
    case ArchiveFileStatus::Loaded:
    case ArchiveFileStatus::UnknownMajor:
        break;
    }
    return {};
}

QString ArchiveFileRefusal(ArchiveFileStatus status, const QString& fileName) {
    const QString shown = QDir::toNativeSeparators(fileName);
    switch (status) {
    case ArchiveFileStatus::Empty:
        return QStringLiteral("Файл %1 пуст: это не архив ЗОРБЕЛ.04.").arg(shown);
    case ArchiveFileStatus::NotAnArchive:
        return QStringLiteral("Файл %1 не является архивом ЗОРБЕЛ.04: его размер и заголовок не "
                              "те, что у архива.")
            .arg(shown);
    case ArchiveFileStatus::CrcMismatch:
    case ArchiveFileStatus::TooShort:
    case ArchiveFileStatus::TooManyRecords:
    case ArchiveFileStatus::SizeMismatch:
        // The other refusals reuse the status-panel text, followed by the file name in the
        // platform's separators.
        return ArchiveFileMessage(status) + QStringLiteral(": ") + shown;
    case ArchiveFileStatus::Loaded:
    case ArchiveFileStatus::UnknownMajor:
        break;
    }
    return {};
}

std::optional<std::vector<std::uint8_t>> ArchiveFileBytes(const Archive& archive) {
    const std::optional<std::size_t> recordSize = archive.recordSize();
    // A major without a record size has no file layout. A count above the slots could not be
    // loaded back, since CheckArchiveFile refuses it.
    if (!recordSize || archive.RecordCount > kArchiveSlots)
        return std::nullopt;
    std::vector<std::uint8_t> file(archivefile::kHeaderSize);
    file[archivefile::kMajor] = archive.ProtocolMajor;
    file[archivefile::kMinor] = archive.ProtocolMinor;
    file[archivefile::kCount] = static_cast<std::uint8_t>(archive.RecordCount & 0xFF);
    file[archivefile::kCount + 1] = static_cast<std::uint8_t>(archive.RecordCount >> 8);
    file.reserve(archivefile::kHeaderSize + archive.RecordCount * *recordSize +
                 archivefile::kCrcSize);
    for (std::size_t i = 0; i < archive.RecordCount; ++i) {
        const std::span<const std::uint8_t> record = archive.recordBytes(i);
        file.insert(file.end(), record.begin(), record.end());
    }
    // The CRC covers the header and records, the same span LoadArchiveBytes checks. It is stored
    // low byte first, as StoredArchiveCrc reads it.
    const std::uint16_t crc = CrcBlock(kCrcStart, file);
    file.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    file.push_back(static_cast<std::uint8_t>(crc >> 8));
    return file;
}

std::uint16_t StoredArchiveCrc(std::uint8_t low, std::uint8_t high) {
    return static_cast<std::uint16_t>(low | (high << 8));
}

ArchiveFileStatus CheckArchiveFile(std::uint64_t length, bool crcMatches,
                                   std::span<const std::uint8_t> head) {
    // With a failed CRC the file is only classed, not checked further: empty, shaped like an
    // archive, or anything else.
    if (!crcMatches) {
        if (length == 0)
            return ArchiveFileStatus::Empty;
        return hasArchiveShape(length, head) ? ArchiveFileStatus::CrcMismatch
                                             : ArchiveFileStatus::NotAnArchive;
    }
    if (length < archivefile::kHeaderSize || head.size() < archivefile::kHeaderSize)
        return ArchiveFileStatus::TooShort;
    const std::optional<std::size_t> recordSize = RecordSize(head[archivefile::kMajor]);
    if (!recordSize)
        return ArchiveFileStatus::UnknownMajor;
    const std::uint16_t count = countOf(head);
    if (count > kArchiveSlots)
        return ArchiveFileStatus::TooManyRecords;
    if (length != archivefile::kHeaderSize + count * *recordSize + archivefile::kCrcSize)
        return ArchiveFileStatus::SizeMismatch;
    return ArchiveFileStatus::Loaded;
}

ArchiveFileStatus LoadArchiveBytes(std::span<const std::uint8_t> file, Archive& archive) {
    if (file.size() < archivefile::kCrcSize) // no room for a CRC
        return CheckArchiveFile(file.size(), false, file);
    // A 0-byte file went above as Empty and a 1-byte one as NotAnArchive, since hasArchiveShape
    // needs 6 bytes. Here the last two bytes hold the stored CRC.
    const std::size_t crcAt = file.size() - archivefile::kCrcSize;
    const bool crcMatches =
        CrcBlock(kCrcStart, file.first(crcAt)) == StoredArchiveCrc(file[crcAt], file[crcAt + 1]);
    const ArchiveFileStatus status = CheckArchiveFile(file.size(), crcMatches, file);
    if (status != ArchiveFileStatus::Loaded)
        return status;

    // A fresh Archive is filled and assigned only at the end, so `archive` is untouched by every
    // other outcome.
    Archive loaded;
    loaded.ProtocolMajor = file[archivefile::kMajor];
    loaded.ProtocolMinor = file[archivefile::kMinor];
    loaded.RecordCount = countOf(file);
    loaded.ArchiveDownloaded = archive.ArchiveDownloaded;
    // Loaded implies this major has a record size, so the optional holds a value here.
    const std::size_t recordSize = *loaded.recordSize();
    for (std::size_t i = 0; i < loaded.RecordCount; ++i) {
        // Record i starts at 4 + i × S. Loaded means the length covers all count records.
        const auto record = file.subspan(archivefile::kHeaderSize + i * recordSize, recordSize);
        std::copy(record.begin(), record.end(), loaded.Records[i].begin());
    }
    archive = loaded;
    return ArchiveFileStatus::Loaded;
}

} // namespace usbload
