#include "usbload/core/codetables.h"

namespace usbload {

QString DirectionText(std::uint8_t protocolMajor, std::uint8_t code) {
    switch (protocolMajor) {
    case 1:
        return CodeText(DirectionTextsV1, code, {});
    case 2:
        return CodeText(DirectionTextsV2, code, {});
    default:
        return {};
    }
}

} // namespace usbload
