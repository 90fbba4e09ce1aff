// Any image decodes without reading outside it, and every row it gives fits the table's fields.
//
// Input: one selector byte (bits 0-2 instrument type 0..7, bit 3 earlier ЗОРБЕЛ.03 layout,
// bit 4 append with references taken from the next 18 bytes), then the image.
#include "comload/core/flashdecoders.h"
#include "comload/core/measurementtable.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const int selector = data[0];
    std::span<const std::uint8_t> image(data + 1, size - 1);
    std::optional<comload::AppendReference> append;
    if (selector & 0x10) {
        constexpr std::size_t kStampSize = 18;
        if (image.size() < kStampSize)
            return 0;
        const QString stamp =
            QString::fromLatin1(reinterpret_cast<const char*>(image.data()), kStampSize);
        append = comload::AppendReference{stamp, stamp, stamp};
        image = image.subspan(kStampSize);
    }
    const auto layout =
        selector & 0x08 ? comload::Zorb03Layout::Earlier : comload::Zorb03Layout::Current;
    const comload::DecodedImage decoded =
        comload::decodeImage(image, selector & 0x07, layout, append);
    if (!decoded.ok() && !decoded.rows.empty())
        std::abort();
    const auto& fields = comload::measurementFields();
    QByteArray bytes(64, ' ');
    for (const comload::MeasurementRow& row : decoded.rows) {
        const platform::dbf::Row values = comload::toTableRow(row);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (!platform::dbf::encodeValue(fields[i], values[i], bytes.data()))
                std::abort();
        }
    }
    return 0;
}
