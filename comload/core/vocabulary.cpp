/*
 * Holds the fixed texts behind the instrument's codes as arrays of UTF-8 literals and answers each
 * code through one bounds-checked lookup that turns the chosen literal into a QString. The
 * exported functions are thin wrappers, one per array; the class lookup is offset by one and has a
 * parallel array of numeric values. counted builds a Russian noun phrase for a count.
 */
#include "comload/core/vocabulary.h"

#include <array>

namespace comload::vocabulary {

namespace {

// Size comes from the array type, so an index equal to or above it returns an empty QString
// instead of reading past the end.
template <std::size_t Size>
QString lookup(const std::array<const char*, Size>& table, std::size_t index) {
    return index < Size ? QString::fromUtf8(table[index]) : QString();
}

constexpr std::array<const char*, 5> kDirections = {"б", "д", "а", "ж", "в"};

constexpr std::array<const char*, 12> kProducts = {
    "изделие",          "фундаментный блок", "колонна", "балка", "ригель", "плита",
    "внутренняя стена", "наружная стена",    "стяжка",  "ферма", "свая",   "полы",
};

constexpr std::array<const char*, 10> kMaterials = {
    "материал",
    "тяж. бетон на граните",
    "тяж. бетон на известняке",
    "тяж. бетон на гравии",
    "тяж. бетон на граншл.",
    "мелкозернистый бетон",
    "керамзитобетон",
    "шлакопемзобетон",
    "кирпич силикатный",
    "кирпич керамический",
};

// 0–11 products in short form, 12–20 materials.
constexpr std::array<const char*, 21> kIndividual = {
    "изделие",
    "фунд. блок",
    "колонна",
    "балка",
    "ригель",
    "плита",
    "внутр. стена",
    "наруж. стена",
    "стяжка",
    "ферма",
    "свая",
    "полы",
    "тяж. бетон на граните",
    "тяж. бетон на известн.",
    "тяж. бетон на гравии",
    "тяж. бетон на граншл.",
    "мелкозернистый бетон",
    "керамзитобетон",
    "шлакопемзобетон",
    "кирпич силикатный",
    "кирпич керамический",
};

constexpr std::array<const char*, 2> kHardening = {"Норм.", "ТВО"};
constexpr std::array<const char*, 3> kAgeNormal = {"7 суток", "28 суток", "100 суток"};
// The heat-treated ages differ from the normal ones only in their first entry.
constexpr std::array<const char*, 3> kAgeHeat = {"1 суток", "28 суток", "100 суток"};

// These entries line up one for one with kClassValues; class code c reads index c − 1.
constexpr std::array<const char*, 23> kClassNames = {
    "3.5", "3.5", "5",  "7.5", "10", "12.5", "15", "20", "22.5", "25", "27.5", "30",
    "35",  "40",  "45", "50",  "55", "60",   "65", "70", "75",   "80", "90",
};
constexpr std::array<double, 23> kClassValues = {
    3.5, 3.5, 5,  7.5, 10, 12.5, 15, 20, 22.5, 25, 27.5, 30,
    35,  40,  45, 50,  55, 60,   65, 70, 75,   80, 90,
};

} // namespace

QString DirectionSymbols(std::size_t index) {
    return lookup(kDirections, index);
}
QString ProductNames(std::size_t index) {
    return lookup(kProducts, index);
}
QString MaterialNames(std::size_t index) {
    return lookup(kMaterials, index);
}
QString IndividualNames(std::size_t index) {
    return lookup(kIndividual, index);
}
QString HardeningNames(std::size_t index) {
    return lookup(kHardening, index);
}
QString AgeNormal(std::size_t index) {
    return lookup(kAgeNormal, index);
}
QString AgeHeat(std::size_t index) {
    return lookup(kAgeHeat, index);
}
QString ClassNameForCode(std::size_t code) {
    // Code 0 is refused before subtracting; codes 1..23 map to indexes 0..22, so code 3 gives "5",
    // and code 24 or more falls past the end and gives an empty text.
    return code >= 1 ? lookup(kClassNames, code - 1) : QString();
}
std::span<const double> ClassValues() {
    // The span views the static array directly, so it stays valid for the program's lifetime.
    return kClassValues;
}

QString counted(std::size_t count, const char* one, const char* few, const char* many) {
    // The noun form depends on the last two digits: 11 to 14 always take the many form, otherwise
    // the last digit decides.
    const std::size_t tens = count % 100, units = count % 10;
    const char* noun = many;
    // For 112, tens is 12, so the many form stays although units is 2; for 22, tens is outside
    // 11..14 and units 2 picks the few form.
    if (tens < 11 || tens > 14) {
        if (units == 1)
            noun = one;
        else if (units >= 2 && units <= 4)
            noun = few;
    }
    // The number is written without grouping, followed by one space and the chosen noun decoded
    // from UTF-8.
    return QString::number(count) + QLatin1Char(' ') + QString::fromUtf8(noun);
}

} // namespace comload::vocabulary
