/*
 * Builds simulated measurement records and turns them into the little-endian bytes the instrument
 * sends. sampleRecord derives every field from the cell index by modular arithmetic, so the same
 * index always gives the same record, and sampleRecords collects indexes 0 to count - 1.
 * recordBytes writes the fields in layout order through ByteWriter, and appends the means and the
 * last four bytes only when recordSize picks the longer layout.
 */
#include "tools/hidsim/simrecord.h"

namespace hidsim {

namespace {

// Added to an impact's value to mark it, which puts marked impacts above this value as the layout
// expects.
constexpr std::uint16_t kImpactMark = 32768;

// Appends little-endian numbers.
class ByteWriter {
public:
    // Keeps a reference to the caller's vector, so the writer must not outlive it.
    explicit ByteWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    void u8(std::uint8_t v) { out_.push_back(v); }
    // Low byte first: 0x1234 is written as 0x34, 0x12; u32 splits the same way, so 0x00012345
    // becomes 45 23 01 00.
    void u16(std::uint16_t v) {
        u8(static_cast<std::uint8_t>(v));
        u8(static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::uint32_t v) {
        u16(static_cast<std::uint16_t>(v));
        u16(static_cast<std::uint16_t>(v >> 16));
    }

private:
    std::vector<std::uint8_t>& out_;
};

} // namespace

std::size_t recordSize(std::uint8_t protocolMajor) {
    return protocolMajor == 1 ? kRecordSizeV1 : kRecordSizeV2;
}

std::vector<std::uint8_t> recordBytes(const SimRecord& r, std::uint8_t protocolMajor) {
    std::vector<std::uint8_t> bytes;
    // Reserved at the longer size so that neither layout reallocates.
    bytes.reserve(kRecordSizeV2);
    ByteWriter w(bytes);
    // All 15 impacts are written, unused ones as zeros, giving 30 bytes; strength brings it to 32
    // and the ten single bytes to 42, the end of the major-1 layout.
    for (std::uint16_t impact : r.impacts)
        w.u16(impact);
    w.u16(r.strength);
    for (std::uint8_t b : {r.direction, r.product, r.dependency, r.kc, r.second, r.minute, r.hour,
                           r.day, r.month, r.year})
        w.u8(b);
    // Compared by size, so every major but 1 gets the 12-byte tail: two 4-byte means and four
    // single bytes.
    if (recordSize(protocolMajor) == kRecordSizeV2) {
        w.u32(r.meanP);
        w.u32(r.meanA);
        for (std::uint8_t b : {r.hardening, r.reserved, r.material, r.concreteClass})
            w.u8(b);
    }
    return bytes;
}

SimRecord sampleRecord(int index) {
    const auto i = static_cast<unsigned>(index);
    SimRecord r;
    // Between 5 and 15 impacts: index 3 gives 8, index 10 gives 15.
    const unsigned impacts = 5 + i % 11;
    unsigned sum = 0;
    for (unsigned k = 0; k < impacts; ++k) {
        // Values stay within 200..499; index 1, k 0 gives 237. The sum takes the unmarked value,
        // so the strength is the mean of the plain values.
        const auto value = static_cast<std::uint16_t>(200 + (i * 37 + k * 13) % 300);
        sum += value;
        r.impacts[k] = k == i % 7 ? static_cast<std::uint16_t>(value + kImpactMark) : value;
    }
    // Integer mean, truncated: 5 values summing 1203 give 240.
    r.strength = static_cast<std::uint16_t>(sum / impacts);
    r.direction = static_cast<std::uint8_t>(i % 5);
    r.product = static_cast<std::uint8_t>(i % 12);
    r.dependency = static_cast<std::uint8_t>(i % 10);
    r.kc = static_cast<std::uint8_t>(90 + i % 20);
    r.second = static_cast<std::uint8_t>(i * 7 % 60);
    r.minute = static_cast<std::uint8_t>(i * 11 % 60);
    r.hour = static_cast<std::uint8_t>(8 + i % 10);
    r.day = static_cast<std::uint8_t>(1 + i % 28);
    // The month moves on every 28 indexes and wraps after 336.
    r.month = static_cast<std::uint8_t>(1 + i / 28 % 12);
    r.year = 24;
    // Index 4 with strength 300 gives 30004.
    r.meanP = r.strength * 100u + i;
    r.meanA = 2000 + i * 3;
    r.hardening = static_cast<std::uint8_t>(i % 2);
    r.material = static_cast<std::uint8_t>(i % 10);
    r.concreteClass = static_cast<std::uint8_t>(i % 24);
    return r;
}

std::vector<SimRecord> sampleRecords(int count) {
    std::vector<SimRecord> records;
    for (int i = 0; i < count; ++i)
        records.push_back(sampleRecord(i));
    return records;
}

} // namespace hidsim
