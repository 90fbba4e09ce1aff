// A full download of 999 records from the simulated instrument with no bus latency: through the
// download dialog, whose device worker reads the cells on its own thread while the dialog paints
// its progress bar at a steady rate, and without any widget. The
// figures are records per second and `bus_share`, the time of a record as a share of the 2 ms the
// USB bus takes for its transaction (about 500 transactions per second; printed with an SI prefix,
// 10m is 1 %): the program's own work should stay under 1 % of the bus time, that is above 50,000
// records per second. The simulator's own work (it checks and builds every frame bit by bit) is
// included, so the share is an upper bound.
#include "tools/hidsim/usbbus.h"
#include "usbload/core/download.h"
#include "usbload/forms/downloadhost.h"
#include "usbload/forms/tform2.h"
#include "usbload/link/hidtransport.h"
#include "usbload/session/deviceworker.h"

#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

constexpr int kRecords = 999;
constexpr double kBusSecondsPerRecord = 0.002; // one cell transaction per record

void countRecords(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kRecords);
    // Time per record over the bus's time per record; shown as a share (0.01 is 1 %).
    state.counters["bus_share"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kRecords * kBusSecondsPerRecord,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The dialog needs a GUI application; the platform is offscreen unless one is asked for.
void ensureApplication() {
    if (QApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "usbload_bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv); // lives until the process ends
}

class SilentHost final : public usbload::DownloadHost {
public:
    bool prepareDownload() override { return true; }
    void showMessage(const QString&) override {}
    void setStatus(const QString&) override {}
    void clearTableTexts() override {}
    void restoreTableTexts() override {}
    void acceptDownloadedArchive(usbload::Archive archive) override {
        recordCount = archive.RecordCount;
    }
    int recordCount = 0;
};

class SilentView final : public usbload::DownloadView {
public:
    void setInstrumentType(const QString&) override {}
    void setVersionText(const QString&) override {}
    void setSizeText(const QString&) override {}
    void setState(const QString&) override {}
    void setProgressMaximum(int) override {}
    void setProgress(int position) override { benchmark::DoNotOptimize(position); }
    void acceptArchive(usbload::Archive archive) override { recordCount = archive.RecordCount; }
    int recordCount = 0;
};

hidsim::Instrument& plugInstrument() {
    hidsim::UsbBus& bus = hidsim::UsbBus::instance();
    bus.reset();
    bus.plugInstruments(1);
    hidsim::Instrument& instrument = bus.device(0).instrument;
    instrument.setProtocol(2, 0);
    instrument.setRecords(hidsim::sampleRecords(kRecords));
    return instrument;
}

void BM_DownloadThroughDialog(benchmark::State& state) {
    ensureApplication();
    hidsim::Instrument& instrument = plugInstrument();
    SilentHost host;
    usbload::DeviceSession device;
    usbload::TForm2 dialog(device.worker(), host);
    for (auto _ : state) {
        // Each download is a "Скачать архив" of its own: the worker opens the instrument (once)
        // and the dialog opens and identifies it before each one, untimed.
        state.PauseTiming();
        if (!dialog.Start())
            std::abort();
        while (!dialog.idle())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        host.recordCount = 0;
        QEventLoop ended;
        QObject::connect(&dialog, &usbload::TForm2::ended, &ended, &QEventLoop::quit);
        state.ResumeTiming();
        dialog.Button1->click(); // "Скачать"
        ended.exec();            // the worker has read every cell and the dialog has shown it
        if (host.recordCount != kRecords)
            std::abort();
        instrument.requests.clear(); // the simulator's request log
    }
    countRecords(state);
    hidsim::UsbBus::instance().reset();
}
BENCHMARK(BM_DownloadThroughDialog)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DownloadWithoutWidgets(benchmark::State& state) {
    hidsim::Instrument& instrument = plugInstrument();
    SilentHost reporter;
    usbload::HidTransport link(reporter);
    if (!link.ConnectDevice())
        std::abort();
    SilentView view;
    for (auto _ : state) {
        if (!usbload::DownloadArchive(link, reporter, view, {2, 0}).completed ||
            view.recordCount != kRecords)
            std::abort();
        instrument.requests.clear();
    }
    countRecords(state);
    hidsim::UsbBus::instance().reset();
}
BENCHMARK(BM_DownloadWithoutWidgets)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
