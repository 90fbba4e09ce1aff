// The check of an input report from the instrument, over any 64 bytes and any expectation.
// Input: byte 0 the command sent, byte 1 the expected length N, byte 2 bit 0 whether N is
// checked, then the report (cut to 64 bytes, zero-padded). The report lies in a buffer of exactly
// 64 bytes, so that a read past it is caught. An accepted report must really be a valid frame.
#include "usbload/link/crc.h"
#include "usbload/link/frame.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

using namespace usbload;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kHeader = 3;
    if (size < kHeader)
        return 0;
    const std::uint8_t command = data[0];
    const std::optional<std::uint8_t> expected =
        (data[2] & 1) ? std::optional<std::uint8_t>(data[1]) : std::nullopt;

    const auto buffer = std::make_unique<std::uint8_t[]>(kReportSize);
    std::copy_n(data + kHeader, std::min(size - kHeader, kReportSize), buffer.get());
    const std::span<const std::uint8_t, kReportSize> report(buffer.get(), kReportSize);

    if (checkResponse(report, command, expected) != ResponseCheck::Valid)
        return 0;
    const std::uint8_t length = report[kLengthOffset];
    const bool frameInside = length >= kMinFrameLength && length <= kMaxFrameLength;
    if (report[kReportIdOffset] != kReportId || report[kCommandOffset] != command ||
        (expected && length != *expected) || !frameInside)
        std::abort();
    const std::uint16_t crc = CrcBlock(kCrcStart, report.subspan(kCommandOffset, length - 2u));
    if (report[length] != crc >> 8 || report[length + 1u] != (crc & 0xFF))
        std::abort();
    return 0;
}
