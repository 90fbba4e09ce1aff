#pragma once
// A cell's alignment as a workbook stores it: one code per axis, in the format's own codes.

#include <Qt>
#include <array>

namespace platform::report {

// The code for one axis of `alignment`. `codes` are the format's codes for the start, the middle
// and the end of the axis (left, centre, right; top, middle, bottom). Where a template sets two
// flags of one axis, the middle wins, then the end; the start is what no flag asks for.
template <typename Code>
Code sheetAlignment(Qt::Alignment alignment, Qt::Orientation axis,
                    const std::array<Code, 3>& codes) {
    const bool horizontal = axis == Qt::Horizontal;
    if (alignment & (horizontal ? Qt::AlignHCenter : Qt::AlignVCenter))
        return codes[1];
    if (alignment & (horizontal ? Qt::AlignRight : Qt::AlignBottom))
        return codes[2];
    return codes[0];
}

} // namespace platform::report
