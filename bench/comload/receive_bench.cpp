// Receiving a full flash image of 65535 bytes: 131072 characters ("S", the pairs, "P") in chunks
// of 48 characters, as they come at 9600 baud with a 50 ms poll. The wire itself needs
// 131072 / 960 = 136.5 s; the program's own cost should stay under 1 % of that (1.37 s). Measured
// for the receive state alone and through the download dialog with its progress bars (offscreen),
// then end to end: an unpaced download from the simulated instrument over a pseudo-terminal.
#include "benchtable.h"
#include "comload/core/receivestate.h"
#include "comload/forms/tform2.h"
#include "tools/comsim/image.h"
#include "tools/comsim/instrument.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

constexpr int kChunk = 48;
constexpr double kWireSeconds = 131072.0 / 960.0;

// Three sections that fill the image to its last byte: 6 + 47 × 1000 + 47 × 300 + 30 × 147 = 65516,
// padded with a larger third section to 65535 bytes.
QByteArray FullImage() {
    QByteArray image = comsim::GenerateImage(3, {1000, 300, 147});
    image.append(QByteArray(int(comload::kMaxImageLength) - image.size(), '\x11'));
    return image;
}

const QByteArray& FullStream() {
    static const QByteArray stream = "S" + comsim::EncodeBytes(FullImage()) + "P";
    return stream;
}

const QByteArray kAnswer = comsim::IdentificationAnswer(0x10, '3', {7, 2, 19});

// Wall time per download as a share of the wire's 136.5 s.
void ReportWireShare(benchmark::State& state, const QElapsedTimer& clock) {
    const double seconds = clock.nsecsElapsed() / 1e9 / double(state.iterations());
    state.counters["percent_of_wire"] = 100.0 * seconds / kWireSeconds;
    state.SetBytesProcessed(state.iterations() * FullStream().size());
}

void BM_ReceiveState_FullImage(benchmark::State& state) {
    const QByteArray& stream = FullStream();
    auto receive = std::make_unique<comload::ReceiveState>();
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        receive->StartIdentification();
        receive->Receive({kAnswer.constData(), size_t(kAnswer.size())});
        comload::ReceiveEvent last = comload::ReceiveEvent::None;
        for (qsizetype at = 0; at < stream.size(); at += kChunk) {
            last = receive
                       ->Receive({stream.constData() + at,
                                  size_t(qMin<qsizetype>(kChunk, stream.size() - at))})
                       .event;
            for (int i = 0; i < comload::kSectionCount; ++i)
                benchmark::DoNotOptimize(receive->Progress(i));
        }
        if (last != comload::ReceiveEvent::Complete || receive->image().ImageLength != 65535)
            state.SkipWithError("download not complete");
    }
    ReportWireShare(state, clock);
}
BENCHMARK(BM_ReceiveState_FullImage)->Unit(benchmark::kMillisecond);

// The dialog's own handler with its widgets: every chunk moves three bars and the count text.
// The port is a real one that stays silent (the simulated instrument, answering nothing): the
// answer and the stream are handed to the handler here. An answer counts once the line has been
// quiet for a moment after it; that wait is not the program's work and is not timed.
void BM_Dialog_FullImage(benchmark::State& state) {
    comload::bench::ensureApplication();
    comsim::InstrumentConfig config;
    config.fault = comsim::Fault::Silent;
    comsim::InstrumentThread instrument(config);
    if (!instrument.opened()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    const QByteArray& stream = FullStream();
    comload::TForm2 dialog;
    dialog.session.SetFixedPort(instrument.portPath());
    QElapsedTimer clock;
    qint64 timed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bool asked = false;
        const QMetaObject::Connection askedOnce = QObject::connect(
            &dialog.session, &comload::ReceiveSession::Asked, [&asked] { asked = true; });
        dialog.FormShow(); // the question goes out once the line has been quiet
        QElapsedTimer waited;
        waited.start();
        while (!asked && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QObject::disconnect(askedOnce);
        dialog.CommPortDriver1ReceiveData(kAnswer);
        waited.restart(); // the answer is taken once the line has stayed quiet after it
        while (waited.elapsed() < 400)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        state.ResumeTiming();
        clock.start();
        for (qsizetype at = 0; at < stream.size(); at += kChunk)
            dialog.CommPortDriver1ReceiveData(stream.mid(at, kChunk));
        timed += clock.nsecsElapsed();
        if (dialog.result() != QDialog::Accepted || dialog.image().ImageLength != 65535)
            state.SkipWithError("download not complete");
        dialog.setResult(QDialog::Rejected);
    }
    dialog.session.Stop();
    const double seconds = double(timed) / 1e9 / double(state.iterations());
    state.counters["percent_of_wire"] = 100.0 * seconds / kWireSeconds;
    state.SetBytesProcessed(state.iterations() * stream.size());
}
BENCHMARK(BM_Dialog_FullImage)->Unit(benchmark::kMillisecond);

// End to end through the dialog, its serial port and a pseudo-terminal, the instrument unpaced.
void BM_Dialog_UnpacedDownloadOverPty(benchmark::State& state) {
    comload::bench::ensureApplication();
    comsim::InstrumentConfig config;
    config.image = FullImage();
    comsim::InstrumentThread instrument(config);
    if (!instrument.opened()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    for (auto _ : state) {
        comload::TForm2 dialog;
        dialog.session.SetFixedPort(instrument.portPath());
        QEventLoop loop;
        QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        dialog.open();
        loop.exec();
        if (dialog.result() != QDialog::Accepted || dialog.image().ImageLength != 65535)
            state.SkipWithError("download not complete");
    }
    state.SetBytesProcessed(state.iterations() * FullStream().size());
}
BENCHMARK(BM_Dialog_UnpacedDownloadOverPty)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
