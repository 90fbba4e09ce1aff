#pragma once
// Turns the records of an archive into the rows of texts of the main table.

#include "diskview/core/archivebuffer.h"

#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace diskview {

inline constexpr int kMainColumnCount = 87;
inline constexpr int kIndividualColumnCount = 35;

// Columns of the main table that decoding fills.
namespace Column {
inline constexpr int Number = 0;
inline constexpr int Date = 1;
inline constexpr int Time = 2;
inline constexpr int Dependency = 3;
inline constexpr int Material = 4;
inline constexpr int Product = 5;
inline constexpr int HardeningType = 6;
inline constexpr int HardeningConditions = 7;
inline constexpr int Direction = 8;
inline constexpr int Ks = 9;
inline constexpr int MeanStrength = 10;
inline constexpr int ConcreteClass = 11;
inline constexpr int EntryCount = 12;
inline constexpr int MeanA = 15;
inline constexpr int MeanP = 17;
// Entry k: its strength at 20 + 2k, its mark at 21 + 2k, its A at 52 + 2k, its P at 53 + 2k.
inline constexpr int EntryStrength(int k) {
    return 20 + 2 * k;
}
inline constexpr int EntryMark(int k) {
    return 21 + 2 * k;
}
inline constexpr int EntryA(int k) {
    return 52 + 2 * k;
}
inline constexpr int EntryP(int k) {
    return 53 + 2 * k;
}
} // namespace Column

using RowTexts = std::array<QString, kMainColumnCount>;

struct DecodedArchive {
    std::uint32_t headerMode = 0;
    std::vector<RowTexts> rows;
    // Visibility decided while decoding; empty where no record decided it.
    std::optional<bool> showHardening;     // columns 6 and 7
    std::optional<bool> showConcreteClass; // column 11
};

// Decodes the whole records in the buffer up to the first erased one.
DecodedArchive DecodeArchive(const ArchiveBuffer& buffer);

// "dd.mm.yyyy" and "hh:mm:ss" of the record at that offset of the buffer.
QString FormatRecordDate(const ArchiveBuffer& buffer, std::size_t recordOffset);
QString FormatRecordTime(const ArchiveBuffer& buffer, std::size_t recordOffset);

// The guaranteed strength R(1 - 1.64 V) in 0.001 MPa plus half a unit, and its class text
// ("-" below 3500, "B3,5" from 3500 up to 5000, ..., "B70" up to 75000, empty above).
double ClassValue(std::uint32_t meanStrengthX1000, std::uint32_t variation);
QString ConcreteClassText(double classValue);

} // namespace diskview
