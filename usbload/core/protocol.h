#pragma once
// What each protocol major of the ЗОРБЕЛ.04 means to the program, as one row of data: the size of
// its records (which also fixes the length of a cell answer), the columns of its table and its
// direction arrows. The program keeps records of majors 1 and 2 only; a major
// without a row is accepted by the version rule but its records cannot be read.

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace usbload {

struct ProtocolLayout {
    std::uint8_t major = 0;
    std::size_t recordSize = 0; // bytes of one record, as sent in a cell answer and kept in files
    int columnCount = 0;        // the first columns of the table that its records fill
    std::span<const std::string_view> directionTexts; // by direction code
};

// The row of `protocolMajor`; nullptr for a major whose records the program cannot read.
const ProtocolLayout* ProtocolLayoutOf(std::uint8_t protocolMajor);

// Said in a box and status panel 0 when an instrument of such a major is asked for its records.
QString UnreadableProtocolText(std::uint8_t major, std::uint8_t minor);

} // namespace usbload
