/*
 * Computes the instrument's CRC one byte at a time: each input byte is bit-reversed and shifted
 * through the MSB-first CCITT register, then a zero byte is shifted through as well.
 */
#include "usbload/link/crc.h"

namespace usbload {

namespace {

constexpr std::uint16_t kPolynomial = 0x1021;

// Mirrors a byte: 0x30 (00110000) becomes 0x0C (00001100).
constexpr std::uint8_t reverseBits(std::uint8_t b) {
    std::uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        r = static_cast<std::uint8_t>((r << 1) | ((b >> i) & 1));
    return r;
}

constexpr std::uint16_t step(std::uint16_t reg, std::uint8_t b) {
    reg ^= static_cast<std::uint16_t>(b << 8);
    for (int i = 0; i < 8; ++i)
        reg = (reg & 0x8000) ? static_cast<std::uint16_t>((reg << 1) ^ kPolynomial)
                             : static_cast<std::uint16_t>(reg << 1);
    return reg;
}

} // namespace

std::uint16_t CrcBlock(std::uint16_t start, const std::uint8_t* bytes, std::size_t count) {
    std::uint16_t reg = start;
    for (std::size_t i = 0; i < count; ++i) {
        reg = step(reg, reverseBits(bytes[i]));
        reg = step(reg, 0x00);
    }
    return reg;
}

} // namespace usbload
