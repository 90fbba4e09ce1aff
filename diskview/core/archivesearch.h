#pragma once
// Finding "archive.bin" on the instrument's disk: the first drive root that holds the file wins,
// however the disk spells the name. Every root is looked at in a thread of its own, so that a
// drive that does not answer (a stalled mount) neither blocks the window nor keeps the other
// drives from being searched. A root still silent at the deadline is left behind, its thread
// with it (a thread stuck in the kernel cannot be ended), and is named in the outcome.

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

class QObject;

namespace diskview {

inline const QString kArchiveFileName = QStringLiteral("archive.bin");
inline constexpr std::chrono::milliseconds kDriveAnswerDeadline{3000};

// Clears the list and fills it with the root of every drive that can be the instrument's disk.
void ListDrives(QStringList& list);

// The path of the file `name` in the folder `root`, found without regard to case as the
// instrument's FAT disk may show "ARCHIVE.BIN"; empty when it holds none. A root holding the
// name in both spellings gives the exact one. Blocks for as long as the drive does not answer.
QString FindOnRoot(const QString& name, const QString& root);

struct DriveSearch {
    QString path;       // on the first root that holds the file; empty when none was found
    QStringList silent; // roots that had not answered by the deadline, in their order
};

// Looks for `name` on every root at once, off the calling thread, and calls `done` once on the
// thread of `context` when the outcome is settled: the file on a root whose earlier roots have
// all answered, every root answered, or the deadline passed. A root that has not answered an
// earlier search is not asked again: it counts as silent at once. Nothing is called when
// `context` is gone by then.
void FindOnDrives(QObject* context, const QString& name, const QStringList& roots,
                  std::function<void(const DriveSearch&)> done,
                  std::chrono::milliseconds deadline = kDriveAnswerDeadline);

// "Диск /media/user/NET не ответил за 3 с и не проверен.", empty for no root.
QString SilentDrivesText(const QStringList& silent);

// For tests: what looks at one root in place of FindOnRoot (one that stalls as a hung mount
// does, say), for the searches started within one scope.
class DriveProbeScope {
public:
    using Probe = std::function<QString(const QString& name, const QString& root)>;
    explicit DriveProbeScope(Probe probe);
    ~DriveProbeScope();
    DriveProbeScope(const DriveProbeScope&) = delete;
    DriveProbeScope& operator=(const DriveProbeScope&) = delete;

private:
    Probe previous_;
};

} // namespace diskview
