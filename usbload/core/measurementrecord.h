#pragma once
// One measurement of the ЗОРБЕЛ.04 as the instrument sends it, little-endian throughout.
// Protocol major 1 sends the first 42 bytes, protocol major 2 all 54:
//   0  15 x u16 impacts (0.1 MPa; 0 = no impact; above 32768 marked, value = word - 32768)
//  30  u16 strength R (0.1 MPa)     32 direction   33 product   34 dependency   35 Kc (0.01)
//  36  second  37 minute  38 hour  39 day  40 month  41 year - 2000
//  42  u32 mean P (0.001 MPa)       46 u32 mean A (m/s², whole)
//  50  hardening  51 reserved  52 material  53 concrete class

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace usbload {

namespace record {
inline constexpr std::size_t kImpacts = 0;
inline constexpr std::size_t kImpactCount = 15;
inline constexpr std::size_t kStrength = 30;
inline constexpr std::size_t kDirection = 32;
inline constexpr std::size_t kProduct = 33;
inline constexpr std::size_t kDependency = 34;
inline constexpr std::size_t kKc = 35;
inline constexpr std::size_t kSecond = 36;
inline constexpr std::size_t kMinute = 37;
inline constexpr std::size_t kHour = 38;
inline constexpr std::size_t kDay = 39;
inline constexpr std::size_t kMonth = 40;
inline constexpr std::size_t kYear = 41;
inline constexpr std::size_t kMeanP = 42;
inline constexpr std::size_t kMeanA = 46;
inline constexpr std::size_t kHardening = 50;
inline constexpr std::size_t kMaterial = 52;
inline constexpr std::size_t kConcreteClass = 53;
} // namespace record

inline constexpr std::size_t kRecordSizeV1 = 42; // protocol major 1
inline constexpr std::size_t kRecordSizeV2 = 54; // protocol major 2

// The record size of a protocol major; none for majors whose records are not kept.
std::optional<std::size_t> RecordSize(std::uint8_t protocolMajor);

// One impact word. Words from 1 to 32768 are ordinary impacts; words above 32768 are marked
// impacts whose value is the word minus 32768. The mark only colours the impact in the diagram.
struct Impact {
    static constexpr std::uint16_t kMarkedAbove = 32768;

    std::uint16_t word = 0;

    bool present() const { return word != 0; } // 0: no impact in this position
    bool marked() const { return word > kMarkedAbove; }
    std::uint16_t tenths() const {
        return marked() ? static_cast<std::uint16_t>(word - kMarkedAbove) : word;
    }
    double value() const { return tenths() / 10.0; } // MPa
};

// A read-only view of one record of 42 or 54 bytes; it never reads past them, and it is valid as
// long as the bytes it views are (an Archive slot, a received report).
class MeasurementRecord {
public:
    // None unless `bytes` holds exactly 42 or 54 bytes.
    static std::optional<MeasurementRecord> FromBytes(std::span<const std::uint8_t> bytes);

    std::span<const std::uint8_t> bytes() const { return bytes_; }
    bool hasMajor2Fields() const { return bytes_.size() == kRecordSizeV2; }

    std::array<Impact, record::kImpactCount> Impacts() const;
    std::uint16_t Strength() const { return u16(record::kStrength); } // 0.1 MPa
    std::uint8_t Direction() const { return bytes_[record::kDirection]; }
    std::uint8_t Product() const { return bytes_[record::kProduct]; }
    std::uint8_t Dependency() const { return bytes_[record::kDependency]; }
    std::uint8_t Kc() const { return bytes_[record::kKc]; } // 0.01
    std::uint8_t Second() const { return bytes_[record::kSecond]; }
    std::uint8_t Minute() const { return bytes_[record::kMinute]; }
    std::uint8_t Hour() const { return bytes_[record::kHour]; }
    std::uint8_t Day() const { return bytes_[record::kDay]; }
    std::uint8_t Month() const { return bytes_[record::kMonth]; }
    std::uint8_t Year() const { return bytes_[record::kYear]; } // the year minus 2000

    // Fields of protocol major 2; none in a 42-byte record.
    std::optional<std::uint32_t> MeanP() const; // 0.001 MPa
    std::optional<std::uint32_t> MeanA() const; // m/s²
    std::optional<std::uint8_t> Hardening() const;
    std::optional<std::uint8_t> Material() const;
    std::optional<std::uint8_t> ConcreteClass() const;

private:
    explicit MeasurementRecord(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint16_t u16(std::size_t offset) const;
    std::optional<std::uint32_t> major2U32(std::size_t offset) const;
    std::optional<std::uint8_t> major2U8(std::size_t offset) const;

    std::span<const std::uint8_t> bytes_;
};

} // namespace usbload
