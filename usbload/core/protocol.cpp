#include "usbload/core/protocol.h"

#include "usbload/core/codetables.h"
#include "usbload/core/measurementrecord.h"

namespace usbload {

namespace {

// Major 2: the date column and the material column have widths of their own.
constexpr FixedColumnWidth kMajor2FixedWidths[] = {{12, 160}, {1, 120}};

constexpr std::array<ProtocolLayout, 2> kProtocols{{
    {1, kRecordSizeV1, 7, {25, 7, {}}, DirectionTextsV1},
    {2, kRecordSizeV2, 13, {185, 12, kMajor2FixedWidths}, DirectionTextsV2},
}};

} // namespace

const ProtocolLayout* ProtocolLayoutOf(std::uint8_t protocolMajor) {
    for (const ProtocolLayout& layout : kProtocols) {
        if (layout.major == protocolMajor)
            return &layout;
    }
    return nullptr;
}

QString UnreadableProtocolText(std::uint8_t major, std::uint8_t minor) {
    return QStringLiteral("Записи версии протокола %1.%2 прочитать нельзя").arg(major).arg(minor);
}

} // namespace usbload
