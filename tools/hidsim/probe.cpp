// Connects to a ЗОРБЕЛ.04 through usbload's link and asks its protocol version and archive size;
// prints what it got, and the link's messages on stderr. Works with the real instrument and,
// preloaded with libhidsim_preload.so, with the simulated one.

#include "usbload/link/hidtransport.h"
#include "usbload/link/linkreporter.h"

#include <cstdio>

namespace {

class PrintingReporter final : public usbload::LinkReporter {
public:
    void showMessage(const QString& text) override {
        std::fprintf(stderr, "message: %s\n", qUtf8Printable(text));
    }
    void setStatus(const QString& text) override {
        std::fprintf(stderr, "status: %s\n", qUtf8Printable(text));
    }
};

constexpr std::uint8_t kReadProtocolVersion = 0x14;
constexpr std::uint8_t kReadArchiveSize = 0x30;
constexpr std::uint8_t kAnswerLength = 5;

} // namespace

int main() {
    PrintingReporter reporter;
    usbload::HidTransport link(reporter);
    if (!link.ConnectDevice())
        return 1;
    if (!link.Exchange(kReadProtocolVersion, {}, kAnswerLength))
        return 2;
    const unsigned major = link.inReport()[usbload::kPayloadOffset];
    const unsigned minor = link.inReport()[usbload::kPayloadOffset + 1];
    if (!link.Exchange(kReadArchiveSize, {}, kAnswerLength))
        return 3;
    const unsigned count = link.inReport()[usbload::kPayloadOffset] |
                           link.inReport()[usbload::kPayloadOffset + 1] << 8;
    std::printf("ЗОРБЕЛ.04: version %u.%u, %u records\n", major, minor, count);
    return 0;
}
