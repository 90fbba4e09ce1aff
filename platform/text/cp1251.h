#pragma once
// Code page 1251 (the "ANSI code page" of Cyrillic Windows), used only at the file boundaries
// that fix it: CSV exports and dBase text fields.

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace platform::text {

// What to write for a character that 1251 lacks (a text that 1251 holds); an empty text writes
// the replacement '?'.
using Cp1251Fallback = std::function<QString(QChar)>;

QByteArray toCp1251(const QString& text, const Cp1251Fallback& fallback = {});
QString fromCp1251(const QByteArray& bytes);

// True when every character of text has a byte in 1251.
bool fitsCp1251(const QString& text);

// The words for a direction arrow (↑ ↗ → ↘ ↓) where a file cannot hold the arrow (CSV in 1251):
// "вверх", "вверх 45°", "горизонтально", "вниз 45°", "вниз"; empty for any other character.
QString directionWord(QChar arrow);

} // namespace platform::text
