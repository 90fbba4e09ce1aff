#pragma once
// The texts that the coded bytes of a measurement record stand for, one table per vocabulary;
// the index is the code. Lookups never read past a table: a code beyond its end gives the
// table's text for an unknown code.

#include <QString>
#include <array>
#include <cstdint>
#include <string_view>

namespace usbload {

// Shown for a code that no table entry stands for (blank, hyphen, blank).
inline constexpr std::string_view kUnknownCodeText = " - ";

// Impact direction by protocol major.
inline constexpr std::array<std::string_view, 5> DirectionTextsV1{"↑", "↗", "→", "↘", "↓"};
inline constexpr std::array<std::string_view, 5> DirectionTextsV2{"↓", "→", "↘", "↗", "↑"};

inline constexpr std::array<std::string_view, 12> ProductTexts{
    "изделие",     "фунд. блок",  "колонна", "балка", "ригель", "плита",
    "внутр.стена", "наруж.стена", "стяжка",  "ферма", "свая",   "полы"};

inline constexpr std::array<std::string_view, 10> DependencyTexts{
    "БАЗОВАЯ",     "ИНДИВИД.<1>", "ИНДИВИД.<2>", "ИНДИВИД.<3>", "ИНДИВИД.<4>",
    "ИНДИВИД.<5>", "ИНДИВИД.<6>", "ИНДИВИД.<7>", "ИНДИВИД.<8>", "ИНДИВИД.<9>"};

inline constexpr std::array<std::string_view, 2> HardeningTexts{"ТВО", "НОРМ"};

// The hardening time that the same hardening byte stands for.
inline constexpr std::array<std::string_view, 2> HardeningTimeTexts{"7 сут.", "1 сут."};

inline constexpr std::array<std::string_view, 10> MaterialTexts{
    " Материал ",           "Тяж. бетон на граните",   "Тяж. бетон на известняке",
    "Тяж. бетон на гравии", "Тяж. бетон на граншлаке", "Мелкозернистый бетон",
    "Керамзитобетон",       "Шлакопемзобетон",         "Кирпич силикатный",
    "Кирпич керамический"};

// The letter is the Latin capital B; codes 1 and 2 both read "B3,5".
inline constexpr std::array<std::string_view, 24> ClassTexts{
    " - ",   "B3,5",  "B3,5",  "B5",    "B7,5",  "B10",   "B12,5", "B15",
    "B20",   "B22,5", "B25,0", "B27,5", "B30,0", "B35,0", "B40,0", "B45,0",
    "B50,0", "B55,0", "B60,0", "B65,0", "B70,0", "B75,0", "B80,0", "B90,0"};

// The text of `code` in `table`, or `beyond` when the table has no such entry.
template <std::size_t N>
QString CodeText(const std::array<std::string_view, N>& table, unsigned code,
                 std::string_view beyond = kUnknownCodeText) {
    const std::string_view text = code < N ? table[code] : beyond;
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The direction arrow of a record of `protocolMajor`; empty for a code above 4 or a major
// other than 1 and 2, as the table shows an empty direction cell for them.
QString DirectionText(std::uint8_t protocolMajor, std::uint8_t code);

// Kc (hundredths in its byte) rounded to one significant digit, halves up, and written with two
// decimals and the locale's separator: 15 gives "0,20", 87 "0,90", 96 and 115 "1,00", 5 "0,05".
// Rounded on the byte itself: a binary fraction would let halves such as 0,15 fall the wrong way.
QString KcText(std::uint8_t kc);

inline QString ProductText(std::uint8_t code) {
    return CodeText(ProductTexts, code);
}
inline QString DependencyText(std::uint8_t code) {
    return CodeText(DependencyTexts, code);
}
inline QString HardeningText(std::uint8_t code) {
    return CodeText(HardeningTexts, code);
}
inline QString HardeningTimeText(std::uint8_t code) {
    return CodeText(HardeningTimeTexts, code);
}
inline QString MaterialText(std::uint8_t code) {
    return CodeText(MaterialTexts, code);
}
inline QString ClassText(std::uint8_t code) {
    return CodeText(ClassTexts, code);
}

} // namespace usbload
