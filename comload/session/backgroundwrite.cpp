#include "comload/session/backgroundwrite.h"

#include <QThreadPool>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace comload {

struct BackgroundWrite::Run {
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    std::function<void()> outcome;
    bool handling = false; // on the object's thread only
};

BackgroundWrite::BackgroundWrite(QObject* parent) : QObject(parent) {}

BackgroundWrite::~BackgroundWrite() {
    if (const std::shared_ptr<Run> run = current_) {
        std::unique_lock guard(run->lock);
        run->ended.wait(guard, [&run] { return run->done; });
    }
}

bool BackgroundWrite::start(Job job) {
    if (current_)
        return false;
    auto run = std::make_shared<Run>();
    current_ = run;
    QThreadPool::globalInstance()->start([this, run, job = std::move(job)] {
        std::function<void()> outcome = job();
        {
            const std::lock_guard guard(run->lock);
            run->outcome = std::move(outcome);
        }
        // Posted while this object surely lives (its destructor waits for `done`); a posted call
        // to an object that has gone since is dropped by Qt.
        QMetaObject::invokeMethod(
            this, [this, run] { complete(run); }, Qt::QueuedConnection);
        {
            const std::lock_guard guard(run->lock);
            run->done = true;
        }
        run->ended.notify_all();
    });
    return true;
}

bool BackgroundWrite::handlingOutcome() const {
    return current_ && current_->handling;
}

void BackgroundWrite::wait() {
    const std::shared_ptr<Run> run = current_;
    if (!run || run->handling)
        return;
    {
        std::unique_lock guard(run->lock);
        run->ended.wait(guard, [&run] { return run->done; });
    }
    complete(run);
}

// The outcome may show message boxes, whose event loop may deliver the posted call meanwhile:
// that call, and wait(), pass a run whose outcome is being handled.
void BackgroundWrite::complete(const std::shared_ptr<Run>& run) {
    if (run != current_ || run->handling)
        return;
    run->handling = true;
    std::function<void()> outcome;
    {
        const std::lock_guard guard(run->lock);
        outcome = std::move(run->outcome);
    }
    if (outcome)
        outcome();
    current_.reset();
    emit finished();
}

} // namespace comload
