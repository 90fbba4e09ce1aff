#pragma once
// Archive files of usbload (any name, proposed extension .db), little-endian, no magic number:
//   0  protocol major (1 or 2)    1  protocol minor    2  u16 record count (at most 999)
//   4  count x S record bytes in slot order, S = 42 for major 1 and 54 for major 2
//   4 + count x S  u16 CRC, low byte first: CrcBlock from 0xFFFF over every byte before it
// A valid file is exactly count x S + 6 bytes long. The CRC is checked before the length; a file
// whose CRC fails is told from a damaged archive by its size and header.

#include "usbload/core/archive.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace usbload {

namespace archivefile {
inline constexpr std::size_t kMajor = 0;
inline constexpr std::size_t kMinor = 1;
inline constexpr std::size_t kCount = 2;
inline constexpr std::size_t kHeaderSize = 4;
inline constexpr std::size_t kCrcSize = 2;
// The longest file that can hold an archive: 999 records of 54 bytes.
inline constexpr std::size_t kLargestSize = kHeaderSize + kArchiveSlots * kRecordSizeV2 + kCrcSize;
} // namespace archivefile

enum class ArchiveFileStatus {
    Loaded,
    CrcMismatch,  // "Ошибка файла CRC": size and header of an archive, but the CRC fails
    Empty,        // no bytes at all
    NotAnArchive, // the CRC fails, and the size or the header is that of no archive
    TooShort, // "Ошибка размера файла стадия 0": shorter than the 4 header bytes
    UnknownMajor,   // a major other than 1 and 2: not loaded, and nothing is said
    TooManyRecords, // "Слишком много записей": a count above 999
    SizeMismatch, // "Ошибка размера файла стадия 1": length is not count x S + 6
};

// The text of status panel 0 for a refused file; empty for Loaded and UnknownMajor.
QString ArchiveFileMessage(ArchiveFileStatus status);

// The box that refuses file `fileName`: it names the file; empty for Loaded and UnknownMajor.
QString ArchiveFileRefusal(ArchiveFileStatus status, const QString& fileName);

// The file of `archive`: header, its first RecordCount records and the CRC. None for a major
// other than 1 and 2 (no file is written for it) and for a count above 999.
std::optional<std::vector<std::uint8_t>> ArchiveFileBytes(const Archive& archive);

// The CRC stored in a file's last two bytes (low byte first).
std::uint16_t StoredArchiveCrc(std::uint8_t low, std::uint8_t high);

// The checks of a file in their order: CRC, the 4 header bytes, major, count, length. A file whose
// CRC fails is Empty, NotAnArchive or CrcMismatch by its length and header.
// `head` holds the file's first bytes, at least 4 of them when `length` is 4 or more.
ArchiveFileStatus CheckArchiveFile(std::uint64_t length, bool crcMatches,
                                   std::span<const std::uint8_t> head);

// Loads the whole content of a file. When it is Loaded, `archive` takes over its major, minor,
// count and records (the slots after them cleared) and keeps its ArchiveDownloaded flag, which
// only a download sets; on every other outcome `archive` is left exactly as it was.
ArchiveFileStatus LoadArchiveBytes(std::span<const std::uint8_t> file, Archive& archive);

} // namespace usbload
