// The simulated instrument's records follow the instrument's layout, so that the tests built on
// them check the program against the right bytes.

#include "tools/hidsim/simrecord.h"

#include <gtest/gtest.h>

TEST(LinkSimulator, RecordBytesFollowTheInstrumentLayout) {
    hidsim::SimRecord r;
    r.impacts[0] = 0x8064;
    r.impacts[14] = 0x1234;
    r.strength = 0x0456;
    r.direction = 4;
    r.kc = 95;
    r.year = 25;
    r.meanP = 0x01020304;
    r.meanA = 0x0A0B0C0D;
    r.hardening = 1;
    r.reserved = 0x77;
    r.concreteClass = 23;

    // A protocol-2 record is 54 bytes, with multi-byte fields stored low byte first: impacts[0] =
    // 0x8064 becomes 0x64, 0x80 at offset 0. The impacts are two bytes each, so impacts[14] lands
    // at 28.
    const std::vector<std::uint8_t> v2 = hidsim::recordBytes(r, 2);
    ASSERT_EQ(v2.size(), 54u);
    // Each row gives an offset, followed by the bytes expected from that offset on.
    const std::vector<std::uint8_t> expectedAt[] = {
        {0, 0x64, 0x80},
        {28, 0x34, 0x12},
        {30, 0x56, 0x04},
        {32, 4},
        {35, 95},
        {41, 25},
        {42, 0x04, 0x03, 0x02, 0x01},
        {46, 0x0D, 0x0C, 0x0B, 0x0A},
        {50, 1, 0x77, 0, 23},
    };
    for (const auto& e : expectedAt) {
        for (std::size_t k = 1; k < e.size(); ++k)
            EXPECT_EQ(v2[e[0] + k - 1], e[k]) << "offset " << e[0] + k - 1;
    }
    // A protocol-1 record is the first 42 bytes of the protocol-2 layout, which leaves out meanP,
    // meanA and everything from offset 50.
    const std::vector<std::uint8_t> v1 = hidsim::recordBytes(r, 1);
    EXPECT_EQ(v1, std::vector<std::uint8_t>(v2.begin(), v2.begin() + 42));
}
