#pragma once
// The download dialog's protocol, apart from its widgets: the port at start and the port search,
// the answer timer, the identification and the archive stream, Cancel. The dialog and the
// headless download each show it through a ReceiveView.
//
// The first "V" leaves once the opened port has been quiet for 200 ms: what comes before it (the
// rest of an archive the instrument goes on sending after a Cancel) is dropped. Every "V" runs the
// 3000 ms answer timer; characters that are no answer start it again. When it expires with the
// port open after such characters, the instrument is not found. An instrument that answers a "V"
// with the end of an earlier archive has not heard it: once the line is quiet after that "P" it
// is asked again, up to three times, each with the answer time, before it is not found. An answer
// counts once the line stays quiet for 200 ms after it: nine characters of an archive may look
// like one, but more follow at once. After
// silence from the start nothing limits the wait (the user has Cancel). A port that fails while
// open (hang-up, adapter removed) ends the download. A named port that is missing, or that this
// user may not open, ends it at once with that reason; a search whose every port was closed to this
// user says so instead of "not found".

#include "comload/core/receivestate.h"
#include "platform/serial/commport.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

namespace comload {

class ReceiveView {
public:
    virtual ~ReceiveView() = default;
    virtual void ShowStatus(const QString& text) = 0;
    virtual void ShowSearch(const QString& text) = 0; // seen at once, before the probe blocks
    virtual void ShowProgress(int bar, int position) = 0;
    // Only the first `count` bars belong to the instrument's image (a ЗОРБЕЛ.02 has one section).
    virtual void ShowBars(int count) = 0;
    virtual void ShowInstrument(const QString& type, const QString& version) = 0;
    virtual void ShowCount(const QString& text) = 0;
    virtual void ShowError(const QString& text, const QString& caption) = 0;
    // The download ended: ok with the image assembled, or nothing downloaded.
    virtual void Finish(bool ok) = 0;
};

class ReceiveSession : public QObject {
    Q_OBJECT
public:
    static constexpr int kAnswerTimeoutMs = 3000;
    static constexpr int kQuietMs = 200;        // a running archive never pauses this long
    static constexpr int kAsksAfterArchive = 3; // "V"s after an earlier archive ended

    explicit ReceiveSession(ReceiveView& view, QObject* parent = nullptr);
    ~ReceiveSession() override;

    // A port named by the user: tried first and the only one searched.
    void SetFixedPort(const QString& port) { fixedPort_ = port; }
    // The ports a search walks (the system's serial ports unless replaced).
    void SetPortLister(std::function<QStringList()> lister) { lister_ = std::move(lister); }
    void SetAnswerTimeout(int ms) { Timer1.setInterval(ms); }

    void Start();                                             // the dialog has opened
    void Timer1Timer();                                       // the answer timer expired
    bool Com_Connect();                                       // the probe: "Z" answered by "Z"
    void CommPortDriver1ReceiveData(const QByteArray& chunk); // a chunk arrived
    void Cancel();                                            // "Cancel"
    void Stop();                                              // the dialog closes

    const ReceiveState& state() const { return *state_; }
    const InstrumentImage& image() const { return state_->image(); }
    QString portName() const { return CommPortDriver1.PortName(); }
    // The port where the instrument was last found (settings), else the first listed one.
    QString StartPort() const;
    QStringList SearchPorts() const;

    platform::CommPort CommPortDriver1;
    QTimer Timer1;

signals:
    void ChunkArrived();
    void Asked(); // a question goes out: "V", or a probe of the port search

private:
    void AskIdentification(); // "V" with the answer timer, on a port cleared of what came before
    void AskWhenQuiet();      // AskIdentification once the line has been quiet for kQuietMs
    // The port search probes one port per turn of the event loop, so that the window works (and
    // "Cancel" counts) between probes; a probe itself blocks for up to 700 ms ("Z" sent, one byte
    // read).
    void ProbeNextPort();
    void AnswerConfirmed(); // the line stayed quiet after the answer: show it, send "N"
    void SearchFailed();
    void NotFound();
    void PortLost();
    void ShowSections();
    void End(bool ok);

    ReceiveView& view_;
    std::unique_ptr<ReceiveState> state_; // the receive buffer and the image, allocated once
    QString fixedPort_;
    std::function<QStringList()> lister_;
    bool running_ = false;
    bool searching_ = false;
    QStringList searchPorts_;
    qsizetype searchNext_ = 0; // the next port to probe
    QStringList refused_;      // the ports searched that this user may not open
    QTimer nextProbe_;
    QTimer confirm_;             // quiet after an answer
    bool confirming_ = false;    // waiting for that
    QTimer quiet_;               // the line has been quiet since the port opened: ask
    bool settling_ = false;      // waiting for that
    std::size_t unanswered_ = 0; // characters received since the port opened, no answer among them
    bool archiveEnded_ = false;  // an earlier archive ended while identifying
    int asked_ = 0;              // "V"s sent since then
};

} // namespace comload
