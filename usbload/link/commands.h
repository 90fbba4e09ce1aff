#pragma once
// The three commands of the ЗОРБЕЛ.04, each one transaction of the HID link:
//   0x14 ReadProtocolVersion  request N 3                answer N 5: major, minor
//   0x30 ReadArchiveSize      request N 3                answer N 5: count, u16 little-endian
//   0x31 ReadCell             request N 5: index u16 LE  answer N 4 + record size: status, record
// The first cell is index 0. A cell status 0xDE marks a cell the instrument found damaged; any
// other status is accepted. The size of a record depends on the instrument's protocol major; the
// caller says what it expects, and the answer's N must fit it.
//
// The commands only run the transaction and decode the answer; the transport has already told
// the user of its own failures. What a download makes of the outcome is for the layer above.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace usbload {

class HidTransport;

inline constexpr std::uint8_t kReadProtocolVersionCommand = 0x14;
inline constexpr std::uint8_t kReadArchiveSizeCommand = 0x30;
inline constexpr std::uint8_t kReadCellCommand = 0x31;
inline constexpr std::uint8_t kShortAnswerLength = 5; // version and size answers
inline constexpr std::uint8_t kCellDamaged = 0xDE;
// Status, record and CRC follow the command byte of a cell answer.
inline constexpr std::size_t kCellAnswerOverhead = 4;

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

// The version the instrument reports; none when the transaction failed.
std::optional<ProtocolVersion> ReadProtocolVersion(HidTransport& link);

// The number of records the instrument reports (it may exceed what an Archive holds); none when
// the transaction failed.
std::optional<std::uint16_t> ReadArchiveSize(HidTransport& link);

enum class CellOutcome {
    Read,    // the record is in `record`
    Damaged, // the instrument marked the cell damaged; `record` is unchanged
    Failed,  // the transaction failed; `record` is unchanged
};

// Reads cell `index` into `record`, which is as long as a record of the instrument's protocol:
// the answer must carry N = 4 + that size.
CellOutcome ReadCell(HidTransport& link, std::uint16_t index, std::span<std::uint8_t> record);

} // namespace usbload
