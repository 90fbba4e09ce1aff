/*
 * Starts built programs and forked children under fixed conditions and checks what they print and
 * how they exit. RunProgram drives a QProcess with the batch environment and a one-minute limit.
 * RunInChild and KillDuring fork through ForkAlone, so each child starts with one thread, and
 * RunInChild collects the child's stderr over a pipe under the same limit. LimitFileSize,
 * MountSmallDisk and BecomeUnprivileged change only the process that calls them, which is why they
 * serve as RunInChild's limit step. ExpectPlantedLinksRefused builds on runAs, which uses
 * RunInChild, to run the program as root and as nobody through symlinks in a shared sticky folder.
 */
#include "platform/testing/programrun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace platform::testing {

namespace {

// One limit serves both RunProgram's wait and RunInChild's deadline; RunInChild's timeout message
// reports it in seconds, that is 60.
constexpr int kTimeoutMs = 60 * 1000;

// The number of threads of this process.
std::size_t threadCount() {
    // If /proc cannot be read, the error stops the loop before it counts anything, so the result
    // is 0 and ForkAlone does not wait.
    std::error_code error;
    std::size_t count = 0;
    for (std::filesystem::directory_iterator task("/proc/self/task", error), end;
         !error && task != end; task.increment(error))
        ++count;
    return count;
}

} // namespace

// fork() copies the calling thread alone: a lock that another thread holds at that moment (the
// memory allocator's, above all under the sanitizers) stays locked in the child, which then
// waits for it for ever. Qt paints large areas with the threads of its global pool: the pool lets
// them go; and a thread that is still ending is given a moment to end, so that the child is
// forked from this thread alone.
pid_t ForkAlone() {
    QThreadPool::globalInstance()->waitForDone();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Other threads are polled every 5 ms for up to 10 s; after that the fork goes ahead anyway.
    while (threadCount() > 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Flushed before fork so that buffered output is not written twice, once by each process.
    std::fflush(stdout);
    std::fflush(stderr);
    return fork();
}

QProcessEnvironment BatchEnvironment() {
    // Starts from this process's environment and removes only the display and session variables,
    // so PATH, LC_ALL and the rest pass through.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

ProgramRun RunProgram(const QString& executable, const QStringList& args,
                      const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(executable, args);
    ProgramRun run;
    // A run that does not start, times out or crashes is killed and keeps exitCode -1. Whatever it
    // printed up to then is still read below.
    if (!process.waitForFinished(kTimeoutMs) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
    } else {
        run.exitCode = process.exitCode();
    }
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

void ExpectSharedCommandLine(const QString& executable, const QString& name,
                             const QString& version) {
    // Example: for name "conv" the usage must begin with "Использование: conv ", the trailing
    // space included.
    const QString usage = QStringLiteral("Использование: ") + name + QLatin1Char(' ');
    for (const QString& help : {QStringLiteral("--help"), QStringLiteral("-h")}) {
        const ProgramRun run = RunProgram(executable, {help});
        EXPECT_EQ(run.exitCode, 0) << help.toStdString();
        EXPECT_TRUE(run.out.startsWith(usage)) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("--version"))) << run.out.toStdString();
        EXPECT_EQ(run.err, QString());
    }
    const ProgramRun shown = RunProgram(executable, {QStringLiteral("--version")});
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_EQ(shown.out, name + QLatin1Char(' ') + version + QLatin1Char('\n'));
    EXPECT_EQ(shown.err, QString());

    // The two faults are an unknown option and two positional arguments. For each, stderr must
    // begin with "<name>: " and later hold the usage at the start of a line.
    for (const QStringList& wrong : {QStringList{QStringLiteral("--bogus")},
                                     QStringList{QStringLiteral("a"), QStringLiteral("b")}}) {
        const ProgramRun run = RunProgram(executable, wrong);
        EXPECT_GT(run.exitCode, 0) << wrong.join(' ').toStdString();
        EXPECT_EQ(run.out, QString());
        EXPECT_TRUE(run.err.startsWith(name + QStringLiteral(": "))) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1Char('\n') + usage)) << run.err.toStdString();
    }
}

void ExpectSilentBatchRun(const QString& executable, const QStringList& args,
                          const QString& output) {
    const ProgramRun run = RunProgram(executable, args);
    EXPECT_EQ(run.exitCode, 0) << args.join(' ').toStdString();
    EXPECT_EQ(run.out, QString());
    EXPECT_EQ(run.err, QString());
    // A missing file also reports size 0, so this one check covers both a missing and an empty
    // output.
    EXPECT_GT(QFileInfo(output).size(), 0) << output.toStdString();
}

ProgramRun RunInChild(const std::function<bool()>& limit, const std::function<int()>& body) {
    ProgramRun run;
    int pipeEnds[2];
    // If the pipe cannot be made, the run returns with exitCode -1 and no child is forked.
    if (pipe(pipeEnds) != 0)
        return run;
    const pid_t child = ForkAlone();
    if (child == 0) {
        close(pipeEnds[0]);
        // In the child, stderr becomes the pipe's write end, so whatever body writes there reaches
        // the parent.
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[1]);
        // limit runs before body; if limit returns false, body is skipped and the child exits with
        // 77.
        const int status = limit() ? body() : kChildUnprepared;
        std::fflush(stderr);
        // _exit skips atexit handlers and static destructors, which belong to the state the child
        // copied from the parent.
        _exit(status);
    }
    // The parent must close its own write end, or read would never see end of file, since a writer
    // would still be open.
    close(pipeEnds[1]);
    if (child < 0) {
        close(pipeEnds[0]);
        return run;
    }
    // What the child says, until it ends; a child that has not ended by the deadline is a fault of
    // the test (it waits for something that never comes): it is ended, and the run says so.
    QByteArray said;
    char buffer[4096];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{pipeEnds[0], POLLIN, 0};
        // The wait is the time left, never below 0. A poll result of 0 means the deadline passed
        // with nothing to read.
        const int polled = poll(&ready, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
        if (polled == 0) {
            timedOut = true;
            kill(child, SIGKILL);
            break;
        }
        if (polled < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // read returns 0 only when every write end is closed, that is when the child and anything
        // that inherited its stderr have ended.
        const ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n > 0)
            said.append(buffer, n);
        else if (errno != EINTR)
            break;
    }
    close(pipeEnds[0]);
    int status = 0;
    // Retried on EINTR so that the child is always reaped and its status is read.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Only a normal exit gives its code. A death by signal or a timeout gives -1 even if the
    // status looks like an exit.
    run.exitCode = WIFEXITED(status) && !timedOut ? WEXITSTATUS(status) : -1;
    run.err = QString::fromUtf8(said);
    if (timedOut)
        run.err += QStringLiteral("\n(the child had not ended after %1 s and was killed)")
                       .arg(kTimeoutMs / 1000);
    return run;
}

// The child writes one byte just before body, and the parent's read blocks until that byte
// arrives, so `delay` counts from the start of body, not from the fork.
bool KillDuring(std::chrono::microseconds delay, const std::function<void()>& body) {
    int begun[2];
    if (pipe(begun) != 0)
        return false;
    const pid_t child = ForkAlone();
    if (child == 0) {
        close(begun[0]);
        const char go = 1;
        [[maybe_unused]] const ssize_t said = write(begun[1], &go, 1);
        body();
        _exit(0);
    }
    close(begun[1]);
    char go = 0;
    // A child that dies before writing leaves the parent reading end of file, so started is false.
    const bool started = child > 0 && read(begun[0], &go, 1) == 1;
    close(begun[0]);
    if (child < 0)
        return false;
    if (started)
        std::this_thread::sleep_for(delay);
    // The child is killed even when it never started, so none is left running.
    kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // WIFSIGNALED holds only when the SIGKILL came before body returned and the child reached
    // _exit(0).
    return started && WIFSIGNALED(status);
}

bool LimitFileSize(long bytes) {
    std::signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead of ending the process
    // Both the soft and the hard limit are set to `bytes`, so an unprivileged child cannot raise
    // the limit again.
    const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

namespace {

bool writeText(const char* path, const QByteArray& text) {
    // Opens an existing file without creating it; a short write counts as a failure.
    const int fd = open(path, O_WRONLY);
    if (fd < 0)
        return false;
    const bool written = write(fd, text.constData(), text.size()) == text.size();
    close(fd);
    return written;
}

} // namespace

bool MountSmallDisk(const QString& folder, long bytes) {
    // A mount namespace of the child's own: as root directly, otherwise inside a user namespace
    // where the child is root.
    if (unshare(CLONE_NEWNS) != 0) {
        // These ids are read before unsharing, because inside a new user namespace they stay
        // unmapped until uid_map is written.
        const QByteArray uid = QByteArray::number(getuid());
        const QByteArray gid = QByteArray::number(getgid());
        // An unprivileged process must deny setgroups before it may write gid_map. Each map, for
        // example "0 1000 1", maps id 0 inside to this id outside, one id wide.
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
            !writeText("/proc/self/setgroups", "deny") ||
            !writeText("/proc/self/uid_map", "0 " + uid + " 1") ||
            !writeText("/proc/self/gid_map", "0 " + gid + " 1"))
            return false;
    }
    // Nothing mounted here may reach the parent's namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    // Example: bytes 1048576 gives "size=1048576", a tmpfs of 1 MiB.
    const QByteArray size = "size=" + QByteArray::number(static_cast<qlonglong>(bytes));
    return mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, size.constData()) == 0;
}

bool BecomeUnprivileged(const std::vector<unsigned>& groups) {
    const passwd* nobody = getpwnam("nobody");
    // 65534 is used when the system has no "nobody" entry.
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    const gid_t gid = nobody ? nobody->pw_gid : 65534;
    // An empty `groups` drops every supplementary group.
    const std::vector<gid_t> members(groups.begin(), groups.end());
    // The groups first: once the user is changed, nothing may be changed any more.
    return geteuid() == 0 && setgroups(members.size(), members.data()) == 0 && setgid(gid) == 0 &&
           setuid(uid) == 0 && geteuid() == uid;
}

} // namespace platform::testing

namespace platform::testing {

namespace {

constexpr uid_t kPlanter = 12345; // another user of the machine, with no files of his own here

// Runs the program as the user `as` (root or "nobody") with the batch environment and the user's
// own home folder.
ProgramRun runAs(uid_t as, const QString& home, const QString& executable,
                 const QStringList& args) {
    // The executable's path becomes argv[0].
    QList<QByteArray> argv{QFile::encodeName(executable)};
    for (const QString& arg : args)
        argv.push_back(QFile::encodeName(arg));
    QList<QByteArray> environment;
    QProcessEnvironment batch = BatchEnvironment();
    batch.insert(QStringLiteral("HOME"), home);
    // fexecve receives this environment explicitly, so the HOME set here is the one the program
    // sees.
    for (const QString& entry : batch.toStringList())
        environment.push_back(entry.toLocal8Bit());
    // Opened as root and started from the descriptor: the build may sit in a folder the
    // unprivileged user cannot enter (a clone under /root).
    const int program = open(argv.front().constData(), O_RDONLY | O_CLOEXEC);
    const ProgramRun run =
        RunInChild([as, program] { return program >= 0 && (as == 0 || BecomeUnprivileged()); },
                   [&] {
                       // The pointers point into the child's copies of argv and environment.
                       // fexecve returns only on failure, which gives 127.
                       std::vector<char*> args_, env;
                       for (QByteArray& a : argv)
                           args_.push_back(a.data());
                       args_.push_back(nullptr);
                       for (QByteArray& e : environment)
                           env.push_back(e.data());
                       env.push_back(nullptr);
                       fexecve(program, args_.data(), env.data());
                       return 127;
                   });
    if (program >= 0)
        close(program);
    return run;
}

bool plantLink(const QString& link, const QString& target, uid_t owner) {
    const QByteArray at = QFile::encodeName(link);
    // lchown sets the owner of the link itself, not of its target; this also works for a dangling
    // link, whose target does not exist.
    return symlink(QFile::encodeName(target).constData(), at.constData()) == 0 &&
           lchown(at.constData(), owner, owner) == 0;
}

} // namespace

void ExpectPlantedLinksRefused(const QString& executable, const OutputCommand& command) {
    if (geteuid() != 0)
        GTEST_SKIP() << "a second user needs root";
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    // 0755 lets "nobody" reach the folders under base, which QTemporaryDir creates with owner-only
    // access.
    ASSERT_EQ(chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
    const QDir dir(base.path());
    ASSERT_TRUE(dir.mkdir(QStringLiteral("inputs")) && dir.mkdir(QStringLiteral("shared")));
    // Mode 01777 lets everyone create entries and sets the sticky bit, as on /tmp.
    ASSERT_EQ(chmod(QFile::encodeName(dir.filePath(QStringLiteral("shared"))).constData(), 01777),
              0);
    const passwd* nobody = getpwnam("nobody");
    const uid_t nobodyUid = nobody ? nobody->pw_uid : 65534;
    const gid_t nobodyGid = nobody ? nobody->pw_gid : 65534;
    // run numbers the links across both writers, so every case gets a fresh name, report-1.csv
    // through report-6.csv.
    int run = 0;
    for (const uid_t writer : {uid_t(0), nobodyUid}) {
        SCOPED_TRACE(writer == 0 ? "written by root" : "written by an unprivileged user");
        // The writer's own folder, with a file no one else may read.
        const QString home = dir.filePath(QStringLiteral("home-%1").arg(writer));
        ASSERT_TRUE(dir.mkpath(home));
        const QByteArray homeBytes = QFile::encodeName(home);
        // Root's files get group 0; nobody's files get nobody's group.
        ASSERT_EQ(chown(homeBytes.constData(), writer, writer == 0 ? 0 : nobodyGid), 0);
        ASSERT_EQ(chmod(homeBytes.constData(), 0700), 0);
        const QString precious = home + QStringLiteral("/precious.conf");
        {
            QFile file(precious);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("secret=1\n");
        }
        ASSERT_EQ(
            chown(QFile::encodeName(precious).constData(), writer, writer == 0 ? 0 : nobodyGid), 0);
        ASSERT_EQ(chmod(QFile::encodeName(precious).constData(), 0600), 0);

        struct Case {
            const char* what;
            QString target; // where the link points
            uid_t owner;    // who planted it
            bool followed;
        };
        const Case cases[] = {
            {"another user's link to the writer's file", precious, kPlanter, false},
            {"another user's dangling link", home + QStringLiteral("/planted.csv"), kPlanter,
             false},
            {"the writer's own link", home + QStringLiteral("/mine.csv"), writer, true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const QString link = dir.filePath(QStringLiteral("shared/report-%1.csv").arg(++run));
            ASSERT_TRUE(plantLink(link, c.target, c.owner));
            // Recorded before the run: a dangling target must still not exist afterwards, and an
            // existing one must come through unchanged.
            const bool existed = QFileInfo::exists(c.target);
            const ProgramRun result = runAs(writer, home, executable,
                                            command(dir.filePath(QStringLiteral("inputs")), link));
            // The program must not replace the link with a regular file, whether it followed the
            // link or refused it.
            EXPECT_TRUE(QFileInfo(link).isSymLink());
            if (c.followed) {
                EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
                EXPECT_GT(QFileInfo(c.target).size(), 0);
                continue;
            }
            EXPECT_NE(result.exitCode, 0);
            // A refusal has to name the link, in native separators, in its message.
            EXPECT_TRUE(result.err.contains(QDir::toNativeSeparators(link)))
                << result.err.toStdString();
            EXPECT_EQ(QFileInfo::exists(c.target), existed);
            if (existed) {
                QFile file(c.target);
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                EXPECT_EQ(file.readAll(), "secret=1\n");
                struct stat info {};
                ASSERT_EQ(stat(QFile::encodeName(c.target).constData(), &info), 0);
                // The target must keep both its content and its mode 0600.
                EXPECT_EQ(info.st_mode & 07777, 0600u);
            }
        }
    }
}

} // namespace platform::testing
