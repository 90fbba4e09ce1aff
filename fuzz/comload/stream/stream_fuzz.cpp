// Any characters as the receive buffer at the end of a download: the image they decode to is
// exactly the character pairs between "S" and "P", and a refused stream leaves the image as it
// was.
#include "comload/core/receivestate.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > comload::kReceiveBufferSize)
        return 0;
    static const auto image = std::make_unique<comload::InstrumentImage>();
    constexpr std::uint16_t kEarlier = 0xBEEF;
    image->ImageLength = kEarlier;
    const std::string_view stream(reinterpret_cast<const char*>(data), size);
    const QString failure = comload::DecodeArchiveStream({stream.data(), stream.size()}, *image);
    if (!failure.isEmpty()) {
        if (image->ImageLength != kEarlier)
            std::abort();
        return 0;
    }
    // Accepted: written back as pairs (low nibble first, "0" + nibble), the image is the stream.
    const std::size_t s = stream.find('S');
    const std::string_view pairs = stream.substr(s + 1, stream.find('P') - s - 1);
    if (pairs.size() != 2u * image->ImageLength)
        std::abort();
    for (std::size_t i = 0; i < image->ImageLength; ++i) {
        const std::uint8_t byte = image->FlashImage[i];
        if (pairs[2 * i] != '0' + (byte & 0x0F) || pairs[2 * i + 1] != '0' + (byte >> 4))
            std::abort();
    }
    return 0;
}
