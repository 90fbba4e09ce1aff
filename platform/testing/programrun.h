#pragma once
// Runs a built program as a user runs it from a shell, and checks the command-line behaviour
// every program shares.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <sys/types.h>
#include <vector>

namespace platform::testing {

struct ProgramRun {
    int exitCode = -1; // -1: did not start or did not end in time
    QString out;       // standard output
    QString err;       // standard error
};

// The environment of a batch run: no display, no desktop session, no Qt platform chosen.
QProcessEnvironment BatchEnvironment();

ProgramRun RunProgram(const QString& executable, const QStringList& args,
                      const QProcessEnvironment& environment = BatchEnvironment());

// --help and -h print the usage on stdout and exit 0, --version prints "<name> <version>", an
// unknown option and a stray argument exit non-zero with the fault and the usage on stderr; none
// of them needs a display or prints anything of Qt's.
void ExpectSharedCommandLine(const QString& executable, const QString& name,
                             const QString& version);

// A batch run without a display or a desktop session: it exits 0, prints nothing (nothing of Qt's
// either) and writes `output`.
void ExpectSilentBatchRun(const QString& executable, const QStringList& args,
                          const QString& output);

// fork() from this thread alone: Qt's pool has let its threads go and any other thread has ended
// (at most 10 s are waited for), so that no lock another thread held is locked in the child.
pid_t ForkAlone();

// Runs `body` in a child process of this one, as a program of its own: `limit` first sets the
// child's surroundings up (a disk, a limit); when it fails the child ends with kChildUnprepared
// and `body` does not run. The child's exit code (what `body` returned) and its standard error.
inline constexpr int kChildUnprepared = 77;
ProgramRun RunInChild(const std::function<bool()>& limit, const std::function<int()>& body);

// Runs `body` in a child process and kills it with SIGKILL `delay` after the child has begun
// `body`, as a user's kill or a power cut would end the program. True when the kill came while
// the child was still at work (false: it had finished, or could not start).
bool KillDuring(std::chrono::microseconds delay, const std::function<void()>& body);

// For `limit` of RunInChild: the files the child writes may hold at most `bytes` (a write beyond
// that fails with EFBIG, as on a file system with a file size limit).
bool LimitFileSize(long bytes);

// For `limit` of RunInChild: an empty file system of `bytes` on `folder`, seen by the child alone
// (a disk that fills up: ENOSPC). False where the system allows the child no mount namespace.
bool MountSmallDisk(const QString& folder, long bytes);

// For `limit` of RunInChild: the child runs as the unprivileged user "nobody", a member of
// `groups` alone, so that the modes of files and device nodes apply to it as to any user (root
// may open them all). False unless this process is root.
bool BecomeUnprivileged(const std::vector<unsigned>& groups = {});

} // namespace platform::testing

namespace platform::testing {

// A command that writes `output` from inputs it puts into `inputFolder` (a folder every user may
// read): the program's arguments.
using OutputCommand = std::function<QStringList(const QString& inputFolder, const QString& output)>;

// Writes through links in a shared folder (mode 1777, like the system's temporary folder) as the
// kernel follows them: a link another user planted there is refused with a message naming it,
// whether it names a file of the writer's (which stays as it was) or nothing (nothing is made
// where it points); the writer's own link there is written through. The program runs as root and
// as an unprivileged user. Needs root (skips otherwise).
void ExpectPlantedLinksRefused(const QString& executable, const OutputCommand& command);

} // namespace platform::testing
