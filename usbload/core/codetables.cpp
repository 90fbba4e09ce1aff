/*
 * Turns the direction code and the Kc byte of a record into display text.
 */
#include "usbload/core/codetables.h"

#include "platform/text/numbertext.h"
#include "usbload/core/protocol.h"

namespace usbload {

QString DirectionText(std::uint8_t protocolMajor, std::uint8_t code) {
    const ProtocolLayout* layout = ProtocolLayoutOf(protocolMajor);
    // Unlike CodeText, an unknown major or code gives an empty string, not the unknown-code text.
    if (!layout || code >= layout->directionTexts.size())
        return {};
    const std::string_view text = layout->directionTexts[code];
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString KcText(std::uint8_t kc) {
    // The place of the one significant digit, in hundredths.
    const unsigned unit = kc >= 100 ? 100 : kc >= 10 ? 10 : 1;
    // For 250: unit 100, and (250 + 50) / 100 × 100 = 300, written as 3, the separator, 00.
    const unsigned rounded = (kc + unit / 2) / unit * unit;
    return QString::number(rounded / 100) + platform::text::decimalSeparator() +
           QStringLiteral("%1").arg(rounded % 100, 2, 10, QLatin1Char('0'));
}

} // namespace usbload
