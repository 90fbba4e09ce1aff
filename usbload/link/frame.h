#pragma once
// The frame inside every 64-byte HID report of the ЗОРБЕЛ.04, requests and responses alike:
//   byte 0      report ID 0x3F
//   byte 1      N, the number of frame bytes after byte 1: command + payload + 2 CRC bytes
//   byte 2      command code
//   3 .. N-1    payload (little-endian numbers)
//   N, N+1      CRC of bytes 2 .. N-1 from 0xFFFF, high byte first
//   N+2 .. 63   not part of the frame
// Report ID and length byte are not covered by the CRC.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace usbload {

inline constexpr std::size_t kReportSize = 64; // report ID included
inline constexpr std::uint8_t kReportId = 0x3F;

inline constexpr std::size_t kReportIdOffset = 0;
inline constexpr std::size_t kLengthOffset = 1;
inline constexpr std::size_t kCommandOffset = 2;
inline constexpr std::size_t kPayloadOffset = 3;

// The frame bytes that N counts besides the payload: the command and the two CRC bytes.
inline constexpr std::size_t kFrameOverhead = 3;
// The CRC of a frame must end inside the report: N + 1 <= 63.
inline constexpr std::uint8_t kMinFrameLength = 2;
inline constexpr std::uint8_t kMaxFrameLength = kReportSize - 2;
inline constexpr std::size_t kMaxPayload = kMaxFrameLength - kFrameOverhead;

using Report = std::array<std::uint8_t, kReportSize>;

// Writes a request frame for `command` and `payload` into `report` (bytes after the CRC are
// cleared). Returns N, or nothing when the payload does not fit into one report.
std::optional<std::uint8_t> writeRequestFrame(Report& report, std::uint8_t command,
                                              std::span<const std::uint8_t> payload);

enum class ResponseCheck {
    Valid,
    HeaderMismatch, // report ID, length byte or command echo; also a length whose CRC lies outside
    CrcMismatch,
};

// Checks a received report against the command sent and, when given, the expected N.
ResponseCheck checkResponse(std::span<const std::uint8_t, kReportSize> report, std::uint8_t command,
                            std::optional<std::uint8_t> expectedLength);

} // namespace usbload
