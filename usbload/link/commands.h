#pragma once
// The three commands of the ЗОРБЕЛ.04, each one transaction of the HID link:
//   0x14 ReadProtocolVersion  request N 3                answer N 5: major, minor
//   0x30 ReadArchiveSize      request N 3                answer N 5: count, u16 little-endian
//   0x31 ReadCell             request N 5: index u16 LE  answer N 4 + record size: status, record
// The first cell is index 0. A cell status 0xDE marks a cell the instrument found damaged; any
// other status is accepted. Protocol major 1 sends 42-byte records (answer N 46), major 2 sends
// 54-byte records (answer N 58); cells of other majors are read unchecked and not kept.
//
// The commands only run the transaction and decode the answer; the transport has already told
// the user of its own failures. What the download makes of the outcome lies in download.h.

#include "usbload/core/archive.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace usbload {

class HidTransport;

inline constexpr std::uint8_t kReadProtocolVersionCommand = 0x14;
inline constexpr std::uint8_t kReadArchiveSizeCommand = 0x30;
inline constexpr std::uint8_t kReadCellCommand = 0x31;
inline constexpr std::uint8_t kShortAnswerLength = 5; // version and size answers
inline constexpr std::uint8_t kCellDamaged = 0xDE;

// Answer payloads, as offsets into the input report.
namespace answer {
inline constexpr std::size_t kMajor = 3;
inline constexpr std::size_t kMinor = 4;
inline constexpr std::size_t kCount = 3; // u16 little-endian
inline constexpr std::size_t kCellStatus = 3;
inline constexpr std::size_t kCellRecord = 4;
} // namespace answer

struct ProtocolVersion {
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
    bool operator==(const ProtocolVersion&) const = default;
};

// The program reads major 1 of any minor, and minor 0 of any major.
constexpr bool ProtocolAccepted(ProtocolVersion version) {
    return version.major == 1 || version.minor == 0;
}

// "Версия протокола:2.0"
QString ProtocolVersionText(ProtocolVersion version);
// "Размер архива: 25"
QString ArchiveSizeText(std::uint16_t count);

// What a cell answer of a protocol major carries; none for majors whose records are not kept.
struct CellLayout {
    std::size_t recordSize = 0;
    std::uint8_t answerLength = 0; // N: command, status, record, CRC
};
std::optional<CellLayout> CellLayoutOf(std::uint8_t protocolMajor);

// The version the instrument reports; none when the transaction failed.
std::optional<ProtocolVersion> ReadProtocolVersion(HidTransport& link);

// The number of records the instrument reports (it may exceed what an Archive holds); none when
// the transaction failed.
std::optional<std::uint16_t> ReadArchiveSize(HidTransport& link);

enum class CellOutcome {
    Read,    // the record is in the slot (majors 1 and 2), or read and dropped (other majors)
    Damaged, // the instrument marked the cell damaged; the slot is unchanged
    Failed,  // the transaction failed; the slot is unchanged
};

// Reads cell `index` of an instrument of `protocolMajor` into `slot`.
CellOutcome ReadCell(HidTransport& link, std::uint16_t index, std::uint8_t protocolMajor,
                     Archive::Slot& slot);

} // namespace usbload
