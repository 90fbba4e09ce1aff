// Any bytes as the origin file beside a raw image (IMAGE.bin.txt): parseImageOrigin reads them
// against a small image of its own and either believes them, with a generation code and a
// version of digits, or calls them unusable with a reason; it never guesses.
#include "comload/core/imageorigin.h"

#include <QRegularExpression>
#include <array>
#include <cstdint>
#include <cstdlib>

namespace {

// The image the seeds were written for (make_seeds.py): sixteen bytes 0, 1, ... 15.
constexpr std::array<std::uint8_t, 16> kImage = {0, 1, 2,  3,  4,  5,  6,  7,
                                                 8, 9, 10, 11, 12, 13, 14, 15};

void check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const comload::ImageOrigin origin = comload::parseImageOrigin(text, kImage);
    switch (origin.state) {
    case comload::ImageOrigin::State::Known: {
        static const QRegularExpression version(QStringLiteral("^\\d{6,9}$"));
        check(origin.error.isEmpty() && origin.instrumentType >= 0 &&
              version.match(origin.versionNumber).hasMatch());
        break;
    }
    case comload::ImageOrigin::State::Unusable:
        check(!origin.error.isEmpty());
        break;
    case comload::ImageOrigin::State::Absent:
        std::abort(); // text that was read is never taken for a missing file
    }
    return 0;
}
