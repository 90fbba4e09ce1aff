// A full download of 999 records from the simulated instrument with no bus latency: through the
// download dialog, which repaints its progress bar at every record, and without any widget. The
// figure is records per second; the USB bus itself allows about 500 transactions per second, so
// the program's own cost per record should stay under 5 % of 2 ms, that is above 10000 records
// per second. The simulator's own work (it checks and builds every frame bit by bit) is included.
#include "tools/hidsim/usbbus.h"
#include "usbload/core/download.h"
#include "usbload/forms/downloadhost.h"
#include "usbload/forms/tform2.h"
#include "usbload/link/hidtransport.h"

#include <QApplication>
#include <QPushButton>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

constexpr int kRecords = 999;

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
    usbload::HidTransport link(host);
    if (!link.ConnectDevice())
        std::abort();
    usbload::TForm2 dialog(link, host);
    dialog.show();
    QApplication::processEvents(); // the dialog identifies the instrument
    for (auto _ : state) {
        host.recordCount = 0;
        dialog.Button1->click(); // "Скачать"
        if (host.recordCount != kRecords)
            std::abort();
        instrument.requests.clear(); // the simulator's request log
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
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
    state.SetItemsProcessed(state.iterations() * kRecords);
    hidsim::UsbBus::instance().reset();
}
BENCHMARK(BM_DownloadWithoutWidgets)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
