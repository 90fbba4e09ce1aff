#pragma once
// The 16-bit CRC of the ЗОРБЕЛ.04: CCITT polynomial 0x1021, start 0xFFFF, every byte fed with
// its bits reversed and followed by a zero byte; no final XOR, no reflection of the result.
// Frames carry it high byte first, archive files low byte first.
// Check values: no bytes 0xFFFF; 0x30 0x5862; 0x14 0x9240; 31 00 00 0xD1D3; "abc" 0xA226.

#include <cstddef>
#include <cstdint>
#include <span>

namespace usbload {

inline constexpr std::uint16_t kCrcStart = 0xFFFF;

// CRC of `count` bytes from `start`; feeding a buffer in pieces, each result the next start,
// gives the CRC of the whole.
std::uint16_t CrcBlock(std::uint16_t start, const std::uint8_t* bytes, std::size_t count);

inline std::uint16_t CrcBlock(std::uint16_t start, std::span<const std::uint8_t> bytes) {
    return CrcBlock(start, bytes.data(), bytes.size());
}

} // namespace usbload
