#pragma once
// Where the archive sections lie in the flash image of a ЗОРБЕЛ.01, .02 or .03, by generation and
// software version. The decoders read the records by these sizes and the download dialog counts
// the arriving records by them, so that both always agree on what an image holds.
//
//   ЗОРБЕЛ.03: count (word), basic records (47 bytes; 46 before software 070219), count (word),
//              individual records (47 bytes), count (word), deviation records (30 bytes).
//   ЗОРБЕЛ.01: as ЗОРБЕЛ.03 with 9-byte basic and individual records.
//   ЗОРБЕЛ.02: count (word), 2 bytes not read, 30-byte records of both methods; nothing else.
// The generation codes without an instrument name (0, 2, 4) keep the three sections of 47, 47 and
// 30 bytes.

#include <QString>
#include <array>
#include <cstddef>

namespace comload {

constexpr std::size_t kCountSize = 2; // a section starts with its record count, a word

constexpr std::size_t kZorb03RecordSize = 47;
constexpr std::size_t kZorb03EarlierBasicSize = 46;
constexpr std::size_t kZorb01RecordSize = 9;
constexpr std::size_t kZorb02RecordSize = 30;
constexpr std::size_t kZorb02Reserved = 2; // after the count, not read
constexpr std::size_t kDeviationRecordSize = 30;

// Which ЗОРБЕЛ.03 basic layout an image has: before software 070219 a record is 46 bytes and its
// time, date and impacts sit directly after the hardening byte at 9, one byte lower than in the
// current 47-byte layout.
enum class Zorb03Layout { Current, Earlier };
// The layout for a VersionNumber text ("AABBCC", read as a decimal number); an empty text (an
// image that did not come from a download) gives the current layout.
Zorb03Layout layoutForVersion(const QString& versionNumber);

// One section: its count word, `reserved` bytes, then count × recordSize bytes of records.
struct SectionLayout {
    std::size_t reserved = 0;
    std::size_t recordSize = 0;
};

// The sections of an image in stream order: basic, individual, deviations (ЗОРБЕЛ.02: one).
struct ImageLayout {
    int sectionCount = 0;
    std::array<SectionLayout, 3> sections{};
};

ImageLayout imageLayoutOf(int instrumentType, Zorb03Layout layout);

} // namespace comload
