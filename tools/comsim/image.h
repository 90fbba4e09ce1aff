#pragma once
// Flash images and wire texts of the simulated ЗОРБЕЛ.01, .02 and .03.

#include <QByteArray>
#include <array>
#include <cstdint>

namespace comsim {

// Record counts of the three sections: basic archive, individual archive, deviations.
using SectionCounts = std::array<int, 3>;

// An image in the layout the download dialog parses (count, records; three times) with records of
// the generation's size (9 bytes for code 1, 30 for code 5, 47 otherwise; the third section
// always 30), filled with plausible values and timestamps that grow from record to record.
QByteArray GenerateImage(std::uint8_t code, const SectionCounts& counts);

// Each byte as two characters, low nibble first, "0" + nibble.
QByteArray EncodeBytes(const QByteArray& bytes);
// The 9-character answer to "V": check byte, generation digit, version bytes A, B, C.
QByteArray IdentificationAnswer(std::uint8_t checkByte, char generationDigit,
                                const std::array<std::uint8_t, 3>& version);

} // namespace comsim
