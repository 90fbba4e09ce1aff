#pragma once
// What a completed download from a ЗОРБЕЛ.01, .02 or .03 leaves for the decoders and the table:
// the flash image as bytes and what the instrument's identification answer told.
//
// Image layout as the download dialog parses it (little-endian words): record count of the basic
// archive, its records, record count of the individual archive, its records, record count of the
// deviations of the individual dependencies, its 30-byte records.

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace comload {

// The image buffer holds 65536 bytes; a download places at most 65535 of them (a 16-bit length).
constexpr std::size_t kFlashImageSize = 65536;
constexpr std::size_t kMaxImageLength = 65535;

struct InstrumentImage {
    std::array<std::uint8_t, kFlashImageSize> FlashImage{};
    std::uint16_t ImageLength = 0; // bytes placed in FlashImage
    // Generation code of the identification answer: 1 ЗОРБЕЛ.01, 3 ЗОРБЕЛ.03, 5 ЗОРБЕЛ.02;
    // 0, 2 and 4 are accepted without a type name.
    std::uint8_t InstrumentType = 0;
    QString VersionText;   // "CC.BB.AA" as shown in the dialog
    QString VersionNumber; // "AABBCC": the decoders read it as a decimal number

    // The downloaded bytes only, never the stale rest of the buffer.
    std::span<const std::uint8_t> bytes() const { return {FlashImage.data(), ImageLength}; }
};

} // namespace comload
