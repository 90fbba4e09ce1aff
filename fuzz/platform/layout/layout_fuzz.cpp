// Any text as a grid's column layout: it is read without failing, and what was read, written and
// read again is what was read (written once more it gives the same text), so that a layout kept
// between runs never drifts.
#include "platform/table/columnlayout.h"

#include <cstdint>
#include <cstdlib>

using platform::table::ColumnLayout;

namespace {

bool same(const ColumnLayout& a, const ColumnLayout& b) {
    return a.field == b.field && a.width == b.width && a.position == b.position &&
           a.sort == b.sort && a.colour.isValid() == b.colour.isValid() &&
           (!a.colour.isValid() || a.colour.rgb() == b.colour.rgb()) &&
           a.alignment == b.alignment && a.font == b.font;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::vector<ColumnLayout> read = platform::table::readLayout(text);
    const QString written = platform::table::writeLayout(read);
    // Written names can be longer ("red" becomes "#ff0000"): a layout that grew past the reader's
    // limit (64 KB, hundreds of times a real grid's) is passed over by design.
    if (written.size() > 64 * 1024)
        return 0;
    const std::vector<ColumnLayout> again = platform::table::readLayout(written);
    if (again.size() != read.size() || !std::equal(read.begin(), read.end(), again.begin(), same) ||
        platform::table::writeLayout(again) != written)
        std::abort();
    return 0;
}
