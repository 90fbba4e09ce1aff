#pragma once
// The texts that the ЗОРБЕЛ.01, .02 and .03 codes stand for in the measurement table, one table
// per vocabulary. Every lookup is bounds-checked: a code past a table's end gives an empty text.

#include <QString>
#include <cstddef>
#include <span>

namespace comload::vocabulary {

// Impact directions as the characters that the Wingdings font draws as arrows:
// б ↑, д ↗, а →, ж ↘, в ↓.
QString DirectionSymbols(std::size_t index);
QString ProductNames(std::size_t index);    // basic method "Изделие"
QString MaterialNames(std::size_t index);   // basic method "Материал"
QString IndividualNames(std::size_t index); // individual method "Изделие (Материал)"
QString HardeningNames(std::size_t index);  // "Норм." / "ТВО"
QString AgeNormal(std::size_t index);
QString AgeHeat(std::size_t index);
// Concrete class of an instrument class code 1..23 ("3.5" … "90"); empty for any other code.
QString ClassNameForCode(std::size_t code);
// The class values in MPa, ascending (the first two entries are both 3.5).
std::span<const double> ClassValues();

// A count with its noun in the form Russian gives it: counted(1, "строку", "строки", "строк") is
// "1 строку", 3 gives "3 строки", 5, 11 and 12 give "… строк", 21 "21 строку".
QString counted(std::size_t count, const char* one, const char* few, const char* many);

} // namespace comload::vocabulary
