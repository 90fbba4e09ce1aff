/*
 * Reads and removes records in the fixed slot array, treating RecordCount and the record size of
 * the kept major as the bounds of what is valid.
 */
#include "usbload/core/archive.h"

#include <algorithm>

namespace usbload {

std::span<const std::uint8_t> Archive::recordBytes(std::size_t index) const {
    const std::optional<std::size_t> size = recordSize();
    if (!size || index >= RecordCount || index >= Records.size())
        return {};
    // A major-1 record is the first 42 bytes of its 54-byte slot.
    return std::span<const std::uint8_t>(Records[index]).first(*size);
}

int Archive::cellNumber(std::size_t index) const {
    // Without stored numbers, index 0 is cell 1.
    return index < CellNumbers.size() ? CellNumbers[index] : static_cast<int>(index) + 1;
}

void Archive::removeRecord(std::size_t index) {
    if (!recordSize() || index >= RecordCount || index >= Records.size())
        return;
    // From now on the numbers are no longer the records' places.
    if (CellNumbers.size() < RecordCount) {
        for (std::size_t i = CellNumbers.size(); i < RecordCount; ++i)
            CellNumbers.push_back(static_cast<std::uint16_t>(i + 1));
    }
    CellNumbers.erase(CellNumbers.begin() + static_cast<std::ptrdiff_t>(index));
    const auto begin = Records.begin();
    std::move(begin + static_cast<std::ptrdiff_t>(index) + 1, begin + RecordCount,
              begin + static_cast<std::ptrdiff_t>(index));
    --RecordCount;
    // The freed slot is zeroed so that comparing archives ignores leftovers.
    Records[RecordCount] = {};
}

} // namespace usbload
