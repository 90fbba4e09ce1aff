#include "usbload/core/archive.h"

namespace usbload {

std::span<const std::uint8_t> Archive::recordBytes(std::size_t index) const {
    const std::optional<std::size_t> size = recordSize();
    if (!size || index >= RecordCount || index >= Records.size())
        return {};
    return std::span<const std::uint8_t>(Records[index]).first(*size);
}

} // namespace usbload
