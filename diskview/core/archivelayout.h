#pragma once
// The archive file "archive.bin" of the instrument, byte by byte. All numbers little-endian.
//
//   offset 0    24-byte header; u32 at 8 is the mode (1 = full, anything else = short)
//   offset 24   N records of 316 bytes each, N = (file size - 24) div 316
//
// Record: u32 year, month, day, hour, minute, second, dependency, material, product,
// hardening type, hardening age, direction, Kc x100, variation (0.1 %), A mean x1000,
// P mean x1000, R mean x1000 (0.001 MPa), entry count; then 15 entries of 16 bytes
// (u32 A x1000, u32 P x1000, u32 R x1000, byte mark, 3 bytes unused); then 4 unused bytes.
// A record whose first byte is 0xFF is erased and ends the archive.

#include <cstddef>
#include <cstdint>

namespace diskview::layout {

inline constexpr std::size_t kHeaderSize = 24;
inline constexpr std::size_t kHeaderModeOffset = 8;
inline constexpr std::uint32_t kFullMode = 1;

inline constexpr std::size_t kRecordSize = 316;
inline constexpr std::size_t kMaxRecords = 998;
inline constexpr std::uint8_t kErasedRecordMark = 0xFF;

// Offsets inside a record.
inline constexpr std::size_t kYear = 0;
inline constexpr std::size_t kMonth = 4;
inline constexpr std::size_t kDay = 8;
inline constexpr std::size_t kHour = 12;
inline constexpr std::size_t kMinute = 16;
inline constexpr std::size_t kSecond = 20;
inline constexpr std::size_t kDependency = 24;
inline constexpr std::size_t kMaterial = 28;
inline constexpr std::size_t kProduct = 32;
inline constexpr std::size_t kHardeningType = 36;
inline constexpr std::size_t kHardeningAge = 40;
inline constexpr std::size_t kDirection = 44;
inline constexpr std::size_t kKsX100 = 48;
inline constexpr std::size_t kVariation = 52;
inline constexpr std::size_t kAMeanX1000 = 56;
inline constexpr std::size_t kPMeanX1000 = 60;
inline constexpr std::size_t kRMeanX1000 = 64;
inline constexpr std::size_t kEntryCount = 68;
inline constexpr std::size_t kFirstEntry = 72;

inline constexpr std::size_t kEntrySize = 16;
inline constexpr std::size_t kMaxEntries = 15;
// Offsets inside an entry.
inline constexpr std::size_t kEntryA = 0;
inline constexpr std::size_t kEntryP = 4;
inline constexpr std::size_t kEntryR = 8;
inline constexpr std::size_t kEntryMark = 12;

// Codes with a meaning of their own.
inline constexpr std::uint32_t kNoCharacteristic = 10; // dependency of a record of A and P values
inline constexpr std::uint32_t kSilicateBrick = 7;
inline constexpr std::uint32_t kCeramicBrick = 8;

} // namespace diskview::layout
