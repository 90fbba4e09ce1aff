#pragma once
// One write of a window's at a time, off the window's thread: the window keeps repainting and
// scrolling while a table is written, and learns the outcome from its own event loop. The job
// runs on a thread of Qt's global pool (which a test's fork waits for); what it returns runs on
// the thread of this object, once.

#include <QObject>
#include <functional>
#include <memory>

namespace comload {

class BackgroundWrite final : public QObject {
    Q_OBJECT
public:
    // Runs on the worker thread; returns what the window does with the outcome (on its thread).
    using Job = std::function<std::function<void()>()>;

    explicit BackgroundWrite(QObject* parent = nullptr);
    // Waits for the job in progress; its outcome is dropped (whoever was to be told is going).
    ~BackgroundWrite() override;
    Q_DISABLE_COPY(BackgroundWrite)

    // Starts `job`; false, and nothing started, while another job runs or its outcome is handled.
    bool start(Job job);
    // A job runs, or its outcome is still to be handled or being handled.
    bool running() const { return current_ != nullptr; }
    // The outcome is being handled now (a message box of it may be open).
    bool handlingOutcome() const;
    // Waits for the job in progress and handles its outcome now; the event loop then passes it
    // by. Nothing while the outcome is being handled.
    void wait();

signals:
    // After a job's outcome has been handled (the outcome may have started the next job).
    void finished();

private:
    struct Run;
    void complete(const std::shared_ptr<Run>& run);

    std::shared_ptr<Run> current_;
};

} // namespace comload
