/*
 * Builds and checks the frame inside a 64-byte HID report: writeRequestFrame fills an outgoing
 * report, checkResponse validates a received one against the command sent, and both compute the
 * CRC with frameCrc.
 */
#include "usbload/link/frame.h"

#include "usbload/link/crc.h"

#include <algorithm>

namespace usbload {

namespace {

// CRC of the command and payload of the frame of length `length`.
std::uint16_t frameCrc(std::span<const std::uint8_t, kReportSize> report, std::uint8_t length) {
    // N counts command, payload and both CRC bytes, so the CRC covers N - 2 bytes from the
    // command: for N = 3 only the command byte.
    return CrcBlock(kCrcStart, report.subspan(kCommandOffset, length - kMinFrameLength));
}

} // namespace

std::optional<std::uint8_t> writeRequestFrame(Report& report, std::uint8_t command,
                                              std::span<const std::uint8_t> payload) {
    if (payload.size() > kMaxPayload)
        return std::nullopt;
    const auto length = static_cast<std::uint8_t>(payload.size() + kFrameOverhead);
    // Clearing keeps bytes of an earlier, longer request out of the tail.
    report.fill(0);
    report[kReportIdOffset] = kReportId;
    report[kLengthOffset] = length;
    report[kCommandOffset] = command;
    std::ranges::copy(payload, report.begin() + kPayloadOffset);
    const std::uint16_t crc = frameCrc(report, length);
    report[length] = static_cast<std::uint8_t>(crc >> 8);
    report[length + 1] = static_cast<std::uint8_t>(crc & 0xFF);
    return length;
}

ResponseCheck checkResponse(std::span<const std::uint8_t, kReportSize> report, std::uint8_t command,
                            std::optional<std::uint8_t> expectedLength) {
    const std::uint8_t length = report[kLengthOffset];
    // N must lie in 2 to 62 before the CRC is read at N and N+1 and before frameCrc subtracts 2
    // from it.
    if (report[kReportIdOffset] != kReportId || (expectedLength && length != *expectedLength) ||
        report[kCommandOffset] != command || length < kMinFrameLength || length > kMaxFrameLength)
        return ResponseCheck::HeaderMismatch;
    const std::uint16_t received =
        static_cast<std::uint16_t>((report[length] << 8) | report[length + 1]);
    return frameCrc(report, length) == received ? ResponseCheck::Valid : ResponseCheck::CrcMismatch;
}

} // namespace usbload
