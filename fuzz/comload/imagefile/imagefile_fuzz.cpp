// Any bytes as an image file on disk: loadImageFile gives exactly the file's bytes when they fit
// the image buffer and refuses the file otherwise; whatever it gives decodes, as an image of each
// generation, without reading outside it.
#include "comload/core/tablecommands.h"

#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

// The rows' fields are checked by the decoders' own target; here every generation's decoder runs
// over what the reader gave, and a refused image has no rows.
void decodeAs(std::span<const std::uint8_t> image, int instrumentType,
              comload::Zorb03Layout layout) {
    const comload::DecodedImage decoded =
        comload::decodeImage(image, instrumentType, layout, std::nullopt);
    if (!decoded.ok() && !decoded.rows.empty())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QString path =
        QDir::temp().filePath(QStringLiteral("comload-image-fuzz-%1.bin").arg(::getpid()));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) !=
                static_cast<qint64>(size))
            return 0;
    }
    const comload::ImageFile loaded = comload::loadImageFile(path);
    QFile::remove(path);
    const bool fits = size <= static_cast<std::size_t>(comload::kImageBufferSize);
    if (loaded.ok() != fits)
        std::abort();
    if (!loaded.ok())
        return 0;
    if (loaded.bytes !=
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)))
        std::abort();
    const std::span<const std::uint8_t> image = comload::bytesOf(loaded.bytes);
    decodeAs(image, 1, comload::Zorb03Layout::Current);
    decodeAs(image, 3, comload::Zorb03Layout::Current);
    decodeAs(image, 3, comload::Zorb03Layout::Earlier);
    decodeAs(image, 5, comload::Zorb03Layout::Current);
    return 0;
}
