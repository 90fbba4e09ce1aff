#pragma once
// A measurement as the simulated ЗОРБЕЛ.04 keeps it, and its bytes as the instrument sends them:
// little-endian, 42 bytes under protocol major 1, 54 bytes under protocol major 2.
//   0  15 x u16 impacts (0.1 MPa; above 32768 a marked impact)   30 u16 strength (0.1 MPa)
//   32 direction  33 product  34 dependency  35 Kc (0.01)  36..41 second minute hour day month year
//   42 u32 mean P (0.001 MPa)  46 u32 mean A (m/s²)  50 hardening  51 reserved  52 material
//   53 concrete class                                                   (42..53: major 2 only)

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace hidsim {

inline constexpr std::size_t kImpactCount = 15;
inline constexpr std::size_t kRecordSizeV1 = 42;
inline constexpr std::size_t kRecordSizeV2 = 54;

struct SimRecord {
    std::array<std::uint16_t, kImpactCount> impacts{};
    std::uint16_t strength = 0;
    std::uint8_t direction = 0;
    std::uint8_t product = 0;
    std::uint8_t dependency = 0;
    std::uint8_t kc = 100;
    std::uint8_t second = 0;
    std::uint8_t minute = 0;
    std::uint8_t hour = 0;
    std::uint8_t day = 1;
    std::uint8_t month = 1;
    std::uint8_t year = 24;
    std::uint32_t meanP = 0;
    std::uint32_t meanA = 0;
    std::uint8_t hardening = 0;
    std::uint8_t reserved = 0;
    std::uint8_t material = 0;
    std::uint8_t concreteClass = 0;
};

// 42 bytes for major 1; 54 for every other major (the newer layout).
std::size_t recordSize(std::uint8_t protocolMajor);
std::vector<std::uint8_t> recordBytes(const SimRecord& record, std::uint8_t protocolMajor);

// A plausible, varied measurement for cell `index` (a few marked impacts among them).
SimRecord sampleRecord(int index);
std::vector<SimRecord> sampleRecords(int count);

} // namespace hidsim
