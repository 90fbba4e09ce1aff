/*
 * Converts between QString and code page 1251, one character to one byte. byteFor finds a
 * character's byte: ASCII is taken as is, the letter run is computed, and anything else is looked
 * up in kUpperHalf. toCp1251 and fitsCp1251 are built on byteFor, while fromCp1251 indexes the
 * same table directly. directionWord has the shape of a Cp1251Fallback, giving words for arrows.
 */
#include "platform/text/cp1251.h"

#include <array>

namespace platform::text {

namespace {

// Characters of the bytes 0x80 to 0xFF; 0 marks the one byte (0x98) that has none.
constexpr std::array<char16_t, 128> kUpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// The letters А to я, the bytes 0xC0 to 0xFF, in one run.
constexpr char16_t kFirstLetter = 0x0410;
constexpr char16_t kLastLetter = 0x044F;
constexpr unsigned char kFirstLetterByte = 0xC0;

std::optional<char> byteFor(QChar ch) {
    const char16_t code = ch.unicode();
    if (code < 0x80)
        return static_cast<char>(code);
    // These letters are also the last 64 entries of kUpperHalf; computing their byte skips the
    // scan, so 0x0416 gives 0xC0 + 6 = 0xC6.
    if (code >= kFirstLetter && code <= kLastLetter) // most of a Russian text
        return static_cast<char>(kFirstLetterByte + (code - kFirstLetter));
    // Any other character costs a linear scan of the 128 entries, and its byte is 0x80 plus the
    // index found.
    for (std::size_t i = 0; i < kUpperHalf.size(); ++i) {
        if (kUpperHalf[i] == code && code != 0)
            return static_cast<char>(0x80 + i);
    }
    return std::nullopt;
}

} // namespace

// One byte per character both ways: the result is sized once and filled in place; a fallback's
// text, the rare character that 1251 lacks, is spliced in.
QByteArray toCp1251(const QString& text, const Cp1251Fallback& fallback) {
    // The result is sized for one byte per character. out is the write position, which runs ahead
    // of the character count once a fallback has inserted more than one byte.
    QByteArray bytes(text.size(), Qt::Uninitialized);
    qsizetype out = 0;
    for (const QChar ch : text) {
        if (const std::optional<char> byte = byteFor(ch)) {
            bytes[out++] = *byte;
            continue;
        }
        // A missing or empty fallback, or a fallback text that itself does not fit 1251, writes
        // '?', so a fallback's text goes in whole or not at all.
        const QString instead = fallback ? fallback(ch) : QString();
        if (instead.isEmpty() || !fitsCp1251(instead)) {
            bytes[out++] = '?';
            continue;
        }
        const QByteArray insert = toCp1251(instead);
        // The one reserved byte at out is replaced by the whole insertion, growing the array by
        // its length less one: "горизонтально" for '→' puts 13 letter bytes where one was
        // reserved.
        bytes.replace(out, 1, insert);
        out += insert.size();
    }
    return bytes;
}

QString fromCp1251(const QByteArray& bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Byte 0x98 has no character in the table and reads as U+FFFD, so the text still holds
        // exactly one character per byte.
        const char16_t code = byte < 0x80 ? char16_t{byte} : kUpperHalf[byte - 0x80];
        *out++ = byte < 0x80 || code != 0 ? QChar(code) : QChar(QChar::ReplacementCharacter);
    }
    return text;
}

bool fitsCp1251(const QString& text) {
    for (const QChar ch : text) {
        if (!byteFor(ch))
            return false;
    }
    return true;
}

// Returns empty for anything but the five arrows, so toCp1251 writes '?' for any other character
// when this is its fallback.
QString directionWord(QChar arrow) {
    switch (arrow.unicode()) {
    case 0x2191: // ↑
        return QStringLiteral("вверх");
    case 0x2197: // ↗
        return QStringLiteral("вверх 45°");
    case 0x2192: // →
        return QStringLiteral("горизонтально");
    case 0x2198: // ↘
        return QStringLiteral("вниз 45°");
    case 0x2193: // ↓
        return QStringLiteral("вниз");
    default:
        return {};
    }
}

} // namespace platform::text
