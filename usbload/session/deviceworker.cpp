/*
 * Runs the download sequence on the worker's thread and turns what it shows into signals for the
 * window, while each question it asks blocks that thread in ask() until the window calls answer()
 * or stop(). One mutex guards running_, stopped_, waiting_ and answer_, and answered_ wakes the
 * blocked thread on an answer or a stop. DeviceSession moves the worker onto its own QThread, and
 * start() queues run() into that thread's event loop.
 */
#include "usbload/session/deviceworker.h"

namespace usbload {

// The sequence's front end on the worker's thread: everything it shows becomes a signal.
class DeviceWorker::FrontEnd final : public DownloadFrontEnd {
public:
    explicit FrontEnd(DeviceWorker& worker) : worker_(worker) {}

    void showMessage(const QString& text) override {
        worker_.ask([&] { emit worker_.messageAsked(text); });
    }
    void setStatus(const QString& text) override { emit worker_.statusShown(text); }

    void setInstrumentType(const QString& text) override { emit worker_.instrumentTypeShown(text); }
    void setVersionText(const QString& text) override { emit worker_.versionShown(text); }
    void setSizeText(const QString& text) override { emit worker_.sizeShown(text); }
    void setState(const QString& text) override { emit worker_.stateShown(text); }
    void setProgressMaximum(int maximum) override { emit worker_.progressMaximumShown(maximum); }
    void setProgress(int position) override { emit worker_.progressShown(position); }
    // A window that has gone takes no archive.
    void acceptArchive(Archive archive) override {
        if (!worker_.stopped())
            emit worker_.archiveDownloaded(std::make_shared<const Archive>(std::move(archive)));
    }
    bool stopping() const override { return worker_.stopped(); }

    bool prepare() override {
        return worker_.ask([&] { emit worker_.prepareAsked(); });
    }
    void instrumentOpened() override { emit worker_.instrumentOpened(); }
    bool startDownload(Identification identified) override {
        return worker_.ask([&] { emit worker_.downloadAsked(identified); });
    }
    bool startAgain(const DownloadEnd& end) override {
        return worker_.ask([&] { emit worker_.againAsked(end.failure, end.canRetry); });
    }
    // The window took the archive into its table as it arrived.
    bool keep(const Archive&) override { return !worker_.stopped(); }

private:
    DeviceWorker& worker_;
};

// front_ must exist before link_, which keeps it as its reporter; the header declares front_
// first, so the initializers run in that order.
DeviceWorker::DeviceWorker()
    : front_(std::make_unique<FrontEnd>(*this)), link_(std::make_unique<HidTransport>(*front_)) {}

DeviceWorker::~DeviceWorker() = default;

void DeviceWorker::start() {
    {
        const std::lock_guard lock(mutex_);
        running_ = true;
        stopped_ = false;
    }
    // Queued so that run() executes on the thread the worker was moved to, not the caller's;
    // stopped_ is cleared above so that a worker stopped earlier can run again.
    QMetaObject::invokeMethod(this, &DeviceWorker::run, Qt::QueuedConnection);
}

void DeviceWorker::run() {
    const SequenceEnd end = RunDownloadSequence(*link_, *front_);
    {
        const std::lock_guard lock(mutex_);
        running_ = false;
    }
    emit finished(end);
}

// answer_ is reset and waiting_ set under the lock before the question is emitted, so an answer()
// that comes before the wait starts is kept. The lock is dropped while emitting so that answer()
// and stop() can take it. A stop yields false even when an answer was also given.
bool DeviceWorker::ask(const std::function<void()>& question) {
    std::unique_lock lock(mutex_);
    if (stopped_)
        return false;
    answer_.reset();
    waiting_ = true;
    lock.unlock();
    question();
    lock.lock();
    answered_.wait(lock, [this] { return answer_.has_value() || stopped_; });
    waiting_ = false;
    return !stopped_ && answer_.value_or(false);
}

void DeviceWorker::answer(bool yes) {
    {
        const std::lock_guard lock(mutex_);
        if (!waiting_ || answer_) // nothing asked, or answered already
            return;
        answer_ = yes;
    }
    answered_.notify_all();
}

void DeviceWorker::stop() {
    {
        const std::lock_guard lock(mutex_);
        // Stays set until the next start(); the notify wakes a thread waiting in ask(), which then
        // returns false.
        stopped_ = true;
    }
    answered_.notify_all();
}

bool DeviceWorker::running() const {
    const std::lock_guard lock(mutex_);
    return running_;
}

bool DeviceWorker::stopped() const {
    const std::lock_guard lock(mutex_);
    return stopped_;
}

DeviceSession::DeviceSession() : worker_(std::make_unique<DeviceWorker>()) {
    thread_.setObjectName(QStringLiteral("usbload device"));
    worker_->moveToThread(&thread_);
    thread_.start();
}

DeviceSession::~DeviceSession() {
    worker_->stop();
    thread_.quit();
    // wait() returns once run() has ended, so worker_, destroyed right after this body and before
    // thread_, is no longer in use on the thread.
    thread_.wait();
}

} // namespace usbload
