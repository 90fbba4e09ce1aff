#include "diskview/core/archivesearch.h"

#include "platform/drives/driveroots.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace diskview {

namespace {

constexpr std::chrono::milliseconds kAnswerPoll{20};

DriveProbeScope::Probe& probeInUse() {
    static DriveProbeScope::Probe probe = FindOnRoot;
    return probe;
}

// What the search threads and the caller's timer share. A thread left behind keeps it alive.
struct SearchState {
    std::mutex lock;
    std::vector<std::optional<QString>> answers; // per root: the path found, "" for none
    std::vector<bool> notAsked; // per root: still silent since an earlier search, or no thread
};

// Roots whose look has not returned. A drive that hung is not asked again until it answers:
// every ask would leave one more thread behind. Never destroyed, as threads left behind use it.
struct RootsInFlight {
    std::mutex lock;
    QStringList roots;
};

RootsInFlight& inFlight() {
    static auto* roots = new RootsInFlight;
    return *roots;
}

// Starts the look at one root in a thread of its own; false when the root is still being looked
// at by an earlier search or no thread can be started.
bool ask(const std::shared_ptr<SearchState>& state, const DriveProbeScope::Probe& probe,
         const QString& name, const QString& root, std::size_t index) {
    RootsInFlight& flight = inFlight();
    {
        const std::lock_guard guard(flight.lock);
        if (flight.roots.contains(root))
            return false;
        flight.roots.append(root);
    }
    try {
        std::thread([state, probe, name, root, index] {
            QString found = probe(name, root);
            {
                const std::lock_guard guard(state->lock);
                state->answers[index] = std::move(found);
            }
            const std::lock_guard guard(inFlight().lock);
            inFlight().roots.removeOne(root);
        }).detach();
    } catch (const std::system_error&) {
        const std::lock_guard guard(flight.lock);
        flight.roots.removeOne(root);
        return false;
    }
    return true;
}

// The outcome once it is settled; at the deadline, whatever has been answered by then.
std::optional<DriveSearch> settled(SearchState& state, const QStringList& roots, bool deadline) {
    const std::lock_guard guard(state.lock);
    DriveSearch search;
    for (qsizetype i = 0; i < roots.size(); ++i) {
        const auto at = static_cast<std::size_t>(i);
        const std::optional<QString>& answer = state.answers[at];
        if (!answer) {
            if (!deadline && !state.notAsked[at])
                return std::nullopt;
            search.silent.append(roots[i]);
        } else if (!answer->isEmpty()) {
            search.path = *answer;
            break;
        }
    }
    return search;
}

} // namespace

void ListDrives(QStringList& list) {
    list = platform::logicalDriveRoots();
}

QString FindOnRoot(const QString& name, const QString& root) {
    const QString exact = root + name;
    if (QFileInfo(exact).isFile())
        return exact;
    const QFileInfoList entries =
        QDir(root).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.fileName().compare(name, Qt::CaseInsensitive) == 0 && entry.isFile())
            return root + entry.fileName();
    }
    return {};
}

void FindOnDrives(QObject* context, const QString& name, const QStringList& roots,
                  std::function<void(const DriveSearch&)> done,
                  std::chrono::milliseconds deadline) {
    auto state = std::make_shared<SearchState>();
    state->answers.resize(static_cast<std::size_t>(roots.size()));
    state->notAsked.resize(static_cast<std::size_t>(roots.size()));
    const DriveProbeScope::Probe probe = probeInUse();
    for (qsizetype i = 0; i < roots.size(); ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (!ask(state, probe, name, roots[i], at)) {
            const std::lock_guard guard(state->lock);
            state->notAsked[at] = true;
        }
    }

    // The caller's thread looks at the answers now and then; the threads never call into it.
    auto* poll = new QTimer(context);
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    const auto check = [poll, state, roots, started, deadline, done = std::move(done)] {
        const bool late = started->elapsed() >= deadline.count();
        if (const std::optional<DriveSearch> search = settled(*state, roots, late)) {
            poll->stop();
            poll->deleteLater();
            done(*search);
        }
    };
    QObject::connect(poll, &QTimer::timeout, poll, check);
    poll->start(kAnswerPoll);
}

QString SilentDrivesText(const QStringList& silent) {
    if (silent.isEmpty())
        return {};
    const qint64 seconds = std::chrono::ceil<std::chrono::seconds>(kDriveAnswerDeadline).count();
    const QString roots = silent.join(QStringLiteral(", "));
    return silent.size() == 1
               ? QStringLiteral("Диск %1 не ответил за %2 с и не проверен.").arg(roots).arg(seconds)
               : QStringLiteral("Диски %1 не ответили за %2 с и не проверены.")
                     .arg(roots)
                     .arg(seconds);
}

DriveProbeScope::DriveProbeScope(Probe probe) : previous_(probeInUse()) {
    probeInUse() = std::move(probe);
}

DriveProbeScope::~DriveProbeScope() {
    probeInUse() = std::move(previous_);
}

} // namespace diskview
