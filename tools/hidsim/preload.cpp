// Configures the simulated USB bus from the environment when the fake hidapi is preloaded into a
// program linked against the real one:
//   LD_PRELOAD=.../libhidsim_preload.so HIDSIM="instruments=1 protocol=2.0 records=25" usbload
// The items of HIDSIM are those of UsbBus::configure (usbbus.h); the hidsim program writes them
// from its options. Without HIDSIM: one instrument, protocol 2.0, 20 records.

#include "tools/hidsim/usbbus.h"

#include <cstdio>
#include <cstdlib>

namespace {

[[gnu::constructor]] void configureFromEnvironment() {
    const char* text = std::getenv("HIDSIM");
    const std::string error = hidsim::UsbBus::instance().configure(text ? text : "records=20");
    if (!error.empty())
        std::fprintf(stderr, "%s\n", error.c_str());
}

} // namespace
