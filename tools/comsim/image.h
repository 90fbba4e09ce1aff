#pragma once
// Flash images and wire texts of the simulated ЗОРБЕЛ.01, .02 and .03.

#include "tools/flashimage/flashimagebuilder.h"

#include <QByteArray>
#include <array>
#include <cstdint>

namespace comsim {

// Record counts of the three sections: basic archive, individual archive, deviations. A ЗОРБЕЛ.02
// has one section of measurements of both methods: it holds the first count; the others are
// not sent.
using SectionCounts = std::array<int, 3>;
// Software version bytes A, B, C, shown as "C.B.A".
using Version = std::array<std::uint8_t, 3>;
constexpr Version kCurrentSoftware{7, 2, 19}; // 19.02.07: the first with 47-byte basic records

// The measurements of a generated image as the instrument stores them, field by field: plausible
// values, timestamps that grow by a minute from record to record. Generation code 1 is a
// ЗОРБЕЛ.01, 5 a ЗОРБЕЛ.02, 3 a ЗОРБЕЛ.03 (before software 07.02.19 with the earlier 46-byte
// basic records); the codes without an instrument (0, 2, 4) get the current ЗОРБЕЛ.03 records.
flashimage::Description DescribeImage(std::uint8_t code, const SectionCounts& counts,
                                      const Version& version);

// The image the instrument sends: the measurements above in the layout of its generation, then,
// except on a ЗОРБЕЛ.02, the deviations section (count, 30-byte records).
QByteArray GenerateImage(std::uint8_t code, const SectionCounts& counts,
                         const Version& version = kCurrentSoftware);

// Each byte as two characters, low nibble first, "0" + nibble.
QByteArray EncodeBytes(const QByteArray& bytes);
// The 9-character answer to "V": check byte, generation digit, version bytes A, B, C.
QByteArray IdentificationAnswer(std::uint8_t checkByte, char generationDigit,
                                const Version& version);

} // namespace comsim
