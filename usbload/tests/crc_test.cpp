/*
 * Checks CrcBlock against fixed check values. It also checks that passing one call's result as the
 * start of the next call gives the same CRC as one call over all the bytes.
 */
#include "usbload/link/crc.h"

#include <gtest/gtest.h>
#include <vector>

using usbload::CrcBlock;

TEST(Crc, CheckValues) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::uint16_t crc;
    };
    const Case cases[] = {
        {{}, 0xFFFF},
        {{0x30}, 0x5862},
        {{0x14}, 0x9240},
        {{0x31, 0x00, 0x00}, 0xD1D3},
        {{0x61, 0x62, 0x63}, 0xA226},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CrcBlock(usbload::kCrcStart, c.bytes), c.crc) << c.bytes.size();
}

TEST(Crc, PiecesGiveTheSameCrcAsOneCall) {
    std::vector<std::uint8_t> bytes(300);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    const std::uint16_t whole = CrcBlock(usbload::kCrcStart, bytes);
    // Cuts at 0 and 300 leave one piece empty, which must not change the CRC.
    for (std::size_t cut : {0u, 1u, 150u, 299u, 300u}) {
        const std::span<const std::uint8_t> all(bytes);
        const std::uint16_t first = CrcBlock(usbload::kCrcStart, all.first(cut));
        EXPECT_EQ(CrcBlock(first, all.subspan(cut)), whole) << cut;
    }
}
