/*
 * Checks how the instrument link frames a request and judges a response. A frame is report ID
 * 0x3F, a length byte, the command, the payload and two CRC bytes. The length byte counts the
 * command, the payload and the CRC: 3 for an empty payload, 5 for a two-byte one.
 * writeRequestFrame returns that length, or nullopt when the payload does not fit. checkResponse
 * sorts a report into Valid, HeaderMismatch or CrcMismatch, given the command it must echo and,
 * optionally, the length it must carry.
 */
#include "usbload/link/frame.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

using namespace usbload;

namespace {

// A well-formed report: the frame of `command` and `payload`, as the instrument would send it.
Report frame(std::uint8_t command, const std::vector<std::uint8_t>& payload) {
    Report report{};
    writeRequestFrame(report, command, payload);
    return report;
}

} // namespace

// Each expected frame's second byte is the length that writeRequestFrame must return, so one table
// checks both the bytes and the return value.
TEST(LinkFrame, RequestFramesOfTheInstrumentCommands) {
    struct Case {
        std::uint8_t command;
        std::vector<std::uint8_t> payload;
        std::vector<std::uint8_t> frame;
    };
    const Case cases[] = {
        {0x14, {}, {0x3F, 0x03, 0x14, 0x92, 0x40}},
        {0x30, {}, {0x3F, 0x03, 0x30, 0x58, 0x62}},
        {0x31, {0x00, 0x00}, {0x3F, 0x05, 0x31, 0x00, 0x00, 0xD1, 0xD3}},
    };
    // One report is reused across all cases, so a shorter frame written after a longer one must
    // clear what the longer one left.
    Report report;
    report.fill(0xAA); // what an earlier, longer frame left behind
    for (const Case& c : cases) {
        ASSERT_EQ(writeRequestFrame(report, c.command, c.payload), c.frame[1]);
        EXPECT_EQ(std::vector<std::uint8_t>(report.begin(), report.begin() + c.frame.size()),
                  c.frame);
        // Every byte past the frame must be zero even though the report was prefilled with 0xAA,
        // so writeRequestFrame itself clears the tail.
        for (std::size_t i = c.frame.size(); i < kReportSize; ++i)
            ASSERT_EQ(report[i], 0) << i;
    }
}

TEST(LinkFrame, LongestPayloadFillsTheReportAndNoMore) {
    Report report{};
    const std::vector<std::uint8_t> longest(kMaxPayload, 0x5A);
    // A length of 62 plus the ID and length bytes makes 64 bytes: by this test's name, the frame
    // reaches the report's end exactly.
    EXPECT_EQ(writeRequestFrame(report, 0x31, longest), 62);
    // A request passes as its own answer because it carries the same ID, command echo and a
    // correct CRC.
    EXPECT_EQ(checkResponse(report, 0x31, std::nullopt), ResponseCheck::Valid);
    // One payload byte over the maximum is refused with nullopt rather than truncated.
    EXPECT_EQ(writeRequestFrame(report, 0x31, std::vector<std::uint8_t>(kMaxPayload + 1)),
              std::nullopt);
}

TEST(LinkFrame, ResponseCheck) {
    using Change = std::function<void(Report&)>;
    struct Case {
        const char* name;
        std::optional<std::uint8_t> expected;
        Change change;
        ResponseCheck result;
    };
    const Case cases[] = {
        {"valid", 5, [](Report&) {}, ResponseCheck::Valid},
        {"valid, length not checked", std::nullopt, [](Report&) {}, ResponseCheck::Valid},
        {"report ID", 5, [](Report& r) { r[0] = 0x3E; }, ResponseCheck::HeaderMismatch},
        {"command echo", 5,
         [](Report& r) {
             // A properly framed report with a correct CRC that echoes 0x15 instead of 0x14 is
             // still a header mismatch.
             r = frame(0x15, {2, 0});
         },
         ResponseCheck::HeaderMismatch},
        {"length not the expected", 5,
         [](Report& r) {
             // Length byte 6 against an expected 5 is a header mismatch even though the CRC over
             // six bytes is correct.
             r = frame(0x14, {2, 0, 0});
         },
         ResponseCheck::HeaderMismatch},
        {"swapped CRC", 5, [](Report& r) { std::swap(r[5], r[6]); }, ResponseCheck::CrcMismatch},
        {"damaged payload", 5, [](Report& r) { r[4] ^= 0x01; }, ResponseCheck::CrcMismatch},
        {"shorter length, unchecked", std::nullopt, [](Report& r) { r[1] = 4; },
         ResponseCheck::CrcMismatch},
        {"wrong ID and CRC: silent", 5,
         [](Report& r) {
             // With both the ID and the CRC wrong, only the header mismatch is returned, so the
             // header is judged before the CRC.
             r[0] = 0;
             r[5] ^= 1;
         },
         ResponseCheck::HeaderMismatch},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh valid answer to 0x14: length 5, payload at bytes 3 and 4,
        // CRC at bytes 5 and 6.
        Report report = frame(0x14, {2, 0});
        c.change(report);
        EXPECT_EQ(checkResponse(report, 0x14, c.expected), c.result) << c.name;
    }
}

TEST(LinkFrame, LengthByteWhoseCrcLiesOutsideTheReportIsAHeaderMismatch) {
    // Lengths 0 and 1 cannot hold the command and the CRC. From 63 up, 2 + length exceeds the
    // 64-byte report. Both kinds count as a header mismatch whether or not a length is expected.
    for (int length : {0, 1, 63, 64, 200, 255}) {
        Report report = frame(0x31, {});
        report[1] = static_cast<std::uint8_t>(length);
        EXPECT_EQ(checkResponse(report, 0x31, std::nullopt), ResponseCheck::HeaderMismatch)
            << length;
        EXPECT_EQ(checkResponse(report, 0x31, static_cast<std::uint8_t>(length)),
                  ResponseCheck::HeaderMismatch)
            << length;
    }
}
