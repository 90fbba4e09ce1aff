// CPU time of one transaction of the USB link: the request frame and its CRC, the write, the read
// and the check of the response, against the simulated instrument with no bus latency (the bus
// itself needs at least 1 ms per report). The second figure leaves the simulator out.
#include "tools/hidsim/usbbus.h"
#include "usbload/link/hidtransport.h"
#include "usbload/link/linkreporter.h"

#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

class SilentReporter final : public usbload::LinkReporter {
public:
    void showMessage(const QString&) override {}
    void setStatus(const QString&) override {}
};

constexpr std::uint8_t kReadCell = 0x31;
constexpr std::uint8_t kCellAnswerLength = 58; // a 54-byte record

void BM_CellTransactionAgainstSimulator(benchmark::State& state) {
    hidsim::UsbBus& bus = hidsim::UsbBus::instance();
    bus.reset();
    bus.plugInstruments(1);
    hidsim::Instrument& instrument = bus.device(0).instrument;
    instrument.setRecords(hidsim::sampleRecords(999));
    SilentReporter reporter;
    usbload::HidTransport link(reporter);
    if (!link.ConnectDevice())
        std::abort();
    int index = 0;
    for (auto _ : state) {
        const std::uint8_t payload[] = {static_cast<std::uint8_t>(index),
                                        static_cast<std::uint8_t>(index >> 8)};
        if (!link.Exchange(kReadCell, payload, kCellAnswerLength))
            std::abort();
        benchmark::DoNotOptimize(link.inReport());
        index = (index + 1) % 999;
        if (index == 0)
            instrument.requests.clear(); // the simulator's request log
    }
}
BENCHMARK(BM_CellTransactionAgainstSimulator);

void BM_CellFrameAndCheck(benchmark::State& state) {
    usbload::Report answer{};
    const std::vector<std::uint8_t> body(55, 0x5A); // status and a 54-byte record
    usbload::writeRequestFrame(answer, kReadCell, body);
    usbload::Report request{};
    const std::uint8_t payload[] = {0x02, 0x01};
    for (auto _ : state) {
        usbload::writeRequestFrame(request, kReadCell, payload);
        benchmark::DoNotOptimize(request);
        benchmark::DoNotOptimize(usbload::checkResponse(answer, kReadCell, kCellAnswerLength));
    }
}
BENCHMARK(BM_CellFrameAndCheck);

} // namespace
