/*
 * Keeps one static row per readable protocol major and looks rows up by major. Callers get a
 * pointer into this static table, or nullptr for any other major.
 */
#include "usbload/core/protocol.h"

#include "usbload/core/codetables.h"
#include "usbload/core/measurementrecord.h"

namespace usbload {

namespace {

// Rows for majors 1 and 2, with 7 and 13 columns. ProtocolLayoutOf scans them in this order.
constexpr std::array<ProtocolLayout, 2> kProtocols{{
    {1, kRecordSizeV1, 7, DirectionTextsV1},
    {2, kRecordSizeV2, 13, DirectionTextsV2},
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
