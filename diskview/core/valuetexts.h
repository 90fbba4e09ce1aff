#pragma once
// The texts by which coded record fields are shown. One table of 60 texts (ValueTexts), read
// in groups: dependencies from 0, materials from 11, products from 21, hardening types from 33,
// directions from 35 (one "Wingdings 3" character each), concrete classes from 40.
// A code outside its group gives an empty text, never another group's text.

#include <QString>
#include <array>
#include <cstdint>

namespace diskview {

inline constexpr std::size_t kValueTextCount = 60;
const std::array<QString, kValueTextCount>& ValueTexts();

QString DependencyText(std::uint32_t code);    // 0 to 10
QString MaterialText(std::uint32_t code);      // 0 to 9
QString ProductText(std::uint32_t code);       // 0 to 11
QString HardeningTypeText(std::uint32_t code); // 0 to 1
QString DirectionText(std::uint32_t code);     // 0 to 5: the stored symbol-font character
// "1 сут.", "7 сут.", "28 сут.", "100 сут." or empty.
QString HardeningConditionsText(std::uint32_t type, std::uint32_t age);

// The arrow a person sees for a stored "Wingdings 3" direction character (0x2D shows "-");
// any other text is returned as it is.
QString DirectionArrow(const QString& stored);

} // namespace diskview
