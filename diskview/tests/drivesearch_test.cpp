// "Открыть архив на приборе": which volumes are looked at, and a drive that does not answer.

#include "diskview/core/archivesearch.h"
#include "diskview/forms/tform1.h"
#include "platform/drives/driveroots.h"
#include "platform/testing/scripteddialogs.h"
#include "tools/archivewriter/archivebuilder.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

using namespace diskview;
using platform::testing::ScriptedDialogs;

namespace {

// A mount table as a laboratory's desktop shows it: the system's disks, its EFI partition (FAT
// too, but on a fixed disk), a Windows share, an sshfs and an NFS mount, a portal, the instrument
// on USB, a card in a reader (exFAT, removable, a blank in its label), a CD, a second fixed FAT
// disk and a USB disk with a Linux file system.
const char kMountInfo[] =
    "22 28 0:21 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw\n"
    "23 28 0:22 / /sys rw,nosuid,nodev,noexec,relatime shared:7 - sysfs sysfs rw\n"
    "28 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw,errors=remount-ro\n"
    "29 28 8:1 / /boot/efi rw,relatime shared:2 - vfat /dev/sda1 rw,fmask=0077,codepage=437\n"
    "30 28 0:45 / /mnt/lab rw,relatime shared:200 - cifs //server/lab rw,vers=3.0\n"
    "31 28 0:46 / /home/user/remote rw,nosuid,nodev shared:210 - fuse.sshfs user@host:/ rw\n"
    "32 28 0:47 / /srv/nfs rw,relatime shared:220 - nfs4 server:/export rw,vers=4.2\n"
    "33 28 0:50 / /run/user/1000/doc rw,nosuid,nodev shared:230 - fuse.portal portal rw\n"
    "34 28 8:17 / /media/user/ZORBEL rw,nosuid,nodev,relatime shared:300 - vfat /dev/sdb1 "
    "rw,uid=1000,gid=1000,fmask=0022,dmask=0022,codepage=437,iocharset=ascii,shortname=mixed\n"
    "35 28 8:32 / /media/user/CARD\\0401 rw,nosuid,nodev shared:310 - exfat /dev/sdc rw\n"
    "36 28 11:0 / /media/user/CDROM ro,nosuid,nodev,relatime shared:320 - iso9660 /dev/sr0 ro\n"
    "37 28 8:49 / /mnt/backup rw,relatime shared:330 - vfat /dev/sdd1 rw\n"
    "38 28 8:65 / /media/user/USBHDD rw,nosuid,nodev shared:340 - ext4 /dev/sde1 rw\n"
    "garbage that is no mount line\n";

// The /sys of that desktop, as far as the choice reads it: the links of the block devices and
// the removable flags of their disks.
void writeSys(const QString& sys) {
    const QString pci = QStringLiteral("devices/pci0000:00/");
    const struct {
        const char* device;
        const char* path; // under devices/pci0000:00/
        const char* removable;
    } disks[] = {
        {"8:1", "0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda/sda1", "0"},
        {"8:2", "0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda/sda2", "0"},
        {"8:17", "0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb/sdb1", "1"},
        {"8:32", "0000:00:1c.0/0000:03:00.0/host7/target7:0:0/7:0:0:0/block/sdc", "1"},
        {"11:0", "0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0/block/sr0", "1"},
        {"8:49", "0000:00:17.0/ata3/host2/target2:0:0/2:0:0:0/block/sdd/sdd1", "0"},
        {"8:65", "0000:00:14.0/usb3/3-2/3-2:1.0/host8/target8:0:0/8:0:0:0/block/sde/sde1", "0"},
    };
    QDir().mkpath(sys + QStringLiteral("/dev/block"));
    for (const auto& d : disks) {
        const QString path = pci + QString::fromLatin1(d.path);
        QDir().mkpath(sys + "/" + path);
        const bool partition = QString::fromLatin1(d.path).section('/', -2, -2) != "block";
        const QString disk = partition ? path.section('/', 0, -2) : path;
        if (partition) {
            QFile mark(sys + "/" + path + "/partition");
            ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
            mark.write("1\n");
        }
        QFile removable(sys + "/" + disk + "/removable");
        ASSERT_TRUE(removable.open(QIODevice::WriteOnly));
        removable.write(QByteArray(d.removable) + "\n");
        ASSERT_TRUE(
            QFile::link("../../" + path, sys + "/dev/block/" + QString::fromLatin1(d.device)));
    }
}

// A root whose look stalls, as a hung mount does, until the test lets it go.
struct Stall {
    std::mutex lock;
    std::condition_variable changed;
    bool released = false;
    bool finished = false;
    int looks = 0; // how often the stalled root was looked at

    void release() {
        const std::lock_guard guard(lock);
        released = true;
        changed.notify_all();
    }
    // Waits until the stalled thread has looked (or for a short while), so that none outlives
    // the folders of a test.
    void releaseAndWait() {
        release();
        std::unique_lock guard(lock);
        changed.wait_for(guard, std::chrono::seconds(5), [this] { return finished; });
    }
};

// Looks at every root as the program does, except that `stalled` waits for its release.
DriveProbeScope::Probe stallingAt(const QString& stalled, std::shared_ptr<Stall> stall) {
    return [stalled, stall](const QString& name, const QString& root) {
        if (root != stalled)
            return FindOnRoot(name, root);
        std::unique_lock guard(stall->lock);
        ++stall->looks;
        stall->changed.wait(guard, [&] { return stall->released; });
        guard.unlock();
        QString found = FindOnRoot(name, root);
        guard.lock();
        stall->finished = true;
        stall->changed.notify_all();
        return found;
    };
}

void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

// Runs the search and the event loop until it calls back; the time it took.
std::pair<DriveSearch, qint64> search(const QStringList& roots,
                                      std::chrono::milliseconds deadline) {
    QObject context;
    std::optional<DriveSearch> outcome;
    QElapsedTimer clock;
    clock.start();
    FindOnDrives(
        &context, kArchiveFileName, roots, [&](const DriveSearch& s) { outcome = s; }, deadline);
    while (!outcome && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(outcome.has_value());
    return {outcome.value_or(DriveSearch{}), clock.elapsed()};
}

} // namespace

TEST(DriveChoice, OnlyRemovableOrUsbDisksWithTheInstrumentsFileSystems) {
    const std::vector<platform::MountedVolume> volumes = platform::parseMountInfo(kMountInfo);
    ASSERT_EQ(volumes.size(), 13u); // the garbage line is skipped
    EXPECT_EQ(volumes[8].root, "/media/user/ZORBEL/");
    EXPECT_EQ(volumes[8].fileSystem, "vfat");
    EXPECT_EQ(volumes[8].source, "/dev/sdb1");
    EXPECT_EQ(volumes[8].major, 8u);
    EXPECT_EQ(volumes[8].minor, 17u);
    EXPECT_EQ(volumes[9].root, "/media/user/CARD 1/");

    QTemporaryDir sys;
    writeSys(sys.path());
    EXPECT_EQ(platform::instrumentDiskRoots(kMountInfo, sys.path()),
              QStringList({"/media/user/ZORBEL/", "/media/user/CARD 1/", "/media/user/CDROM/"}));
    // Without /sys nothing can be told to be removable: nothing is looked at.
    EXPECT_EQ(platform::instrumentDiskRoots(kMountInfo, sys.filePath("absent")), QStringList());
    EXPECT_EQ(platform::instrumentDiskRoots({}, sys.path()), QStringList());

    // This machine's own table: whatever it holds, it is read without a hang.
    QStringList drives = {"stale"};
    ListDrives(drives);
    EXPECT_FALSE(drives.contains("stale"));
}

TEST(DriveSearch, FirstRootHoldingTheFileWinsWhateverItsSpelling) {
    QTemporaryDir a, b, c, fat, both;
    touch(b.filePath(kArchiveFileName));
    touch(c.filePath(kArchiveFileName));
    touch(fat.filePath("ARCHIVE.BIN")); // as a FAT disk may show it
    touch(both.filePath("Archive.bin"));
    touch(both.filePath(kArchiveFileName));
    QDir(a.path()).mkdir(kArchiveFileName); // a folder of that name is not the archive
    QDir(a.path()).mkdir("ARCHIVE.BIN");
    const QString A = a.path() + "/", B = b.path() + "/", C = c.path() + "/", F = fat.path() + "/",
                  Both = both.path() + "/";
    const struct {
        QStringList roots;
        QString found;
    } cases[] = {
        {{A, B, C}, B + kArchiveFileName}, {{A}, {}}, {{}, {}}, {{A, F, B}, F + "ARCHIVE.BIN"},
        {{Both}, Both + kArchiveFileName},
    };
    for (const auto& [roots, found] : cases) {
        SCOPED_TRACE(roots.join(' ').toStdString());
        const auto [outcome, took] = search(roots, std::chrono::seconds(10));
        EXPECT_EQ(outcome.path, found);
        EXPECT_TRUE(outcome.silent.isEmpty());
        EXPECT_LT(took, 5000);
    }
}

// A root that does not answer is left behind at the deadline and named; the archive is still
// found on a root that answers, at once when no earlier root is waited for. A root still silent
// is not asked again by the next search: it is named at once, and no second thread waits on it.
TEST(DriveSearch, ASilentRootIsLeftBehindAtTheDeadlineAndNamed) {
    QTemporaryDir disk, empty;
    touch(disk.filePath(kArchiveFileName));
    const QString D = disk.path() + "/", E = empty.path() + "/";
    const auto deadline = std::chrono::milliseconds(400);
    const struct {
        const char* roots; // S the stalled root, D the one with the archive, E an empty one
        bool found;
        bool waitsForTheDeadline;
    } cases[] = {
        {"ES", false, true},
        {"SD", true, true}, // the earlier root might have held it
        {"DS", true, false},
        {"ESD", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.roots);
        QTemporaryDir stalled; // a root of its own: the one before may still be looked at
        touch(stalled.filePath(kArchiveFileName));
        const QString S = stalled.path() + "/";
        QStringList roots;
        for (const char* r = c.roots; *r; ++r)
            roots.append(*r == 'S' ? S : *r == 'D' ? D : E);
        auto stall = std::make_shared<Stall>();
        const DriveProbeScope probe(stallingAt(S, stall));
        const auto [outcome, took] = search(roots, deadline);
        EXPECT_EQ(outcome.path, c.found ? D + kArchiveFileName : QString());
        EXPECT_EQ(outcome.silent, c.waitsForTheDeadline ? QStringList{S} : QStringList());
        if (c.waitsForTheDeadline) {
            EXPECT_GE(took, deadline.count());
            // Asked again while still silent: named at once, without a second look.
            const auto [again, tookAgain] = search(roots, deadline);
            EXPECT_EQ(again.silent, QStringList{S});
            EXPECT_EQ(again.path, outcome.path);
            EXPECT_LT(tookAgain, deadline.count());
            EXPECT_EQ(stall->looks, 1);
        }
        EXPECT_LT(took, 3000);
        stall->releaseAndWait();
    }
    EXPECT_EQ(SilentDrivesText({"/mnt/lab/"}), "Диск /mnt/lab/ не ответил за 3 с и не проверен.");
    EXPECT_EQ(SilentDrivesText({"/a/", "/b/"}),
              "Диски /a/, /b/ не ответили за 3 с и не проверены.");
    EXPECT_EQ(SilentDrivesText({}), QString());
}

// The window while one drive stalls: the command returns at once, the window keeps handling
// events, and after the deadline it says which drive did not answer. With the instrument on
// another drive the archive is read and the silent drive is noted in the status bar.
TEST(DriveSearch, TheWindowStaysResponsiveWhileADriveStalls) {
    ScriptedDialogs script;
    QTemporaryDir stalled, empty, instrument;
    sample::Archive archive;
    archive.records.resize(3);
    {
        QFile f(instrument.filePath("ARCHIVE.BIN"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(sample::Build(archive));
    }
    const QString S = stalled.path() + "/", E = empty.path() + "/", I = instrument.path() + "/";
    auto stall = std::make_shared<Stall>();
    const DriveProbeScope probe(stallingAt(S, stall));
    platform::DriveRootsScope drives(QStringList{E, S});
    TForm1 form;

    // "Открыть архив на приборе" until it is done; `meanwhile` runs while it waits.
    const auto runUntilDone = [&](const std::function<void()>& meanwhile = {}) {
        QElapsedTimer clock;
        clock.start();
        form.N8Click();
        const qint64 returned = clock.elapsed();
        EXPECT_FALSE(form.N8->isEnabled()); // no second search over the first
        EXPECT_EQ(form.StatusPanel0->text(), "Поиск архива на приборе...");
        if (meanwhile)
            meanwhile();
        // A timer of the window's thread keeps firing: the longest gap between two ticks.
        qint64 last = clock.elapsed(), longestGap = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longestGap = std::max(longestGap, clock.elapsed() - last);
            last = clock.elapsed();
        });
        tick.start(50);
        while (!form.N8->isEnabled() && clock.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(form.N8->isEnabled());
        EXPECT_LT(returned, 500);
        EXPECT_LT(longestGap, 1000);
        return clock.elapsed();
    };

    // A file opened while the search waits is what the window shows: the later command wins,
    // and the search ends without a word.
    drives.set(QStringList{S, I});
    EXPECT_GE(runUntilDone([&] {
                  ASSERT_TRUE(form.LoadArchive(QStringLiteral(ZORB_SAMPLES_DIR "/full-mode.bin")));
              }),
              3000);
    EXPECT_EQ(form.mainTable().rowCount(), 6);
    EXPECT_EQ(form.windowTitle(), "ЗОРБЕЛ — full-mode.bin");
    EXPECT_EQ(form.StatusPanel0->text(), QString());
    EXPECT_TRUE(script.messages.empty());

    // The stalled drive, still silent, is named at once.
    drives.set(QStringList{E, S});
    const QString silent = "Диск " + S + " не ответил за 3 с и не проверен.";
    const QString notFound = "Архивы не найдены! Проверьте подключение прибора!\n" + silent;
    script.expectMessage(notFound);
    EXPECT_LT(runUntilDone(), 3000);
    EXPECT_EQ(script.messageTexts(), QStringList{notFound});
    EXPECT_EQ(script.messages[0].icon, platform::ui::Icon::Information);
    EXPECT_EQ(form.mainTable().rowCount(), 6);

    drives.set(QStringList{E, S, I});
    runUntilDone();
    EXPECT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(form.mainTable().rowCount(), 3);
    EXPECT_EQ(form.windowTitle(), "ЗОРБЕЛ — ARCHIVE.BIN");
    EXPECT_EQ(form.StatusPanel0->text(), silent);
    stall->releaseAndWait();

    // Every drive answers: no note.
    drives.set(QStringList{E, I});
    runUntilDone();
    EXPECT_EQ(form.StatusPanel0->text(), QString());
    EXPECT_EQ(script.messages.size(), 1u);
}
