#pragma once
// The window's device worker: one object on a thread of its own that owns the USB link and runs
// the download sequence (downloadsequence.h) there: the search for the instrument, its
// identification and the cells. The window's thread never waits for the instrument, and nothing
// of the window (a timer, a posted event, a repaint) runs inside a transaction.
//
// What the sequence shows reaches the window by queued signals, in the order it was shown. What
// it asks (a box, which returns once closed; whether to go on) is a signal too, and the worker
// waits on its thread until the window calls answer(). stop() ends a running sequence: a question
// asked or still to come is answered no, and the download stops before its next cell.

#include "usbload/core/archive.h"
#include "usbload/link/hidtransport.h"
#include "usbload/session/downloadsequence.h"

#include <QObject>
#include <QThread>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace usbload {

class DeviceWorker : public QObject {
    Q_OBJECT
public:
    DeviceWorker();
    ~DeviceWorker() override;

    // Thread-safe, called by the window.
    void start(); // runs the sequence once on the worker's thread; finished() tells its end
    void answer(bool yes);
    void stop();
    bool running() const;

signals:
    // Questions: the worker waits for answer().
    void messageAsked(const QString& text);                 // a box; answered once it is closed
    void prepareAsked();                                    // may the archive held be replaced?
    void downloadAsked(usbload::Identification identified); // "Скачать" (yes) or closed (no)
    void againAsked(const QString& failure, bool canRetry); // "Скачать снова" (yes) or closed
    // Texts, progress and the outcome.
    void statusShown(const QString& text); // status panel 0
    void instrumentOpened();               // the identification follows
    void instrumentTypeShown(const QString& text);
    void versionShown(const QString& text);
    void sizeShown(const QString& text);
    void stateShown(const QString& text);
    void progressMaximumShown(int maximum);
    void progressShown(int position);
    void archiveDownloaded(std::shared_ptr<const usbload::Archive> archive);
    void finished(usbload::SequenceEnd end);

private:
    class FrontEnd;

    void run();
    // Emits a question by `ask` and waits for its answer; no when stopped.
    bool ask(const std::function<void()>& question);
    bool stopped() const;

    mutable std::mutex mutex_;
    std::condition_variable answered_;
    bool running_ = false;
    bool stopped_ = false;
    bool waiting_ = false;
    std::optional<bool> answer_;
    std::unique_ptr<FrontEnd> front_;
    std::unique_ptr<HidTransport> link_; // used on the worker's thread only
};

// The worker with its thread, as the window owns it. Destroying it stops a running sequence and
// waits for the thread to end: at most one transaction (kReadTimeoutMs) when a download runs.
class DeviceSession {
public:
    DeviceSession();
    ~DeviceSession();
    Q_DISABLE_COPY(DeviceSession)

    DeviceWorker& worker() { return *worker_; }
    const QThread& thread() const { return thread_; }

private:
    QThread thread_;
    std::unique_ptr<DeviceWorker> worker_;
};

} // namespace usbload
