// Files shared between users: links another user planted in a shared folder, and files whose
// owner, group, mode, ACL and extended attributes say who may use them. Each user is a real one:
// a child process that has taken the user's ids (the tests run as root; without root they skip).

#include "platform/files/safewrite.h"
#include "platform/testing/programrun.h"
#include "platform/testing/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::testing::ProgramRun;
using platform::testing::readFile;
using platform::testing::RunInChild;
using platform::testing::writeFile;

using namespace platform::files;

namespace {

// Users and groups every Debian system has.
constexpr uid_t kRoot = 0, kDaemon = 1, kNobody = 65534;
constexpr gid_t kUsers = 100, kNogroup = 65534, kDaemonGroup = 1;

struct User {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups; // besides `gid`
};
const User kRootUser{kRoot, 0, {0}};
const User kNobodyUser{kNobody, kNogroup, {}};

// Runs `body` in a child process as `user` (root stays root).
ProgramRun runAs(const User& user, const std::function<int()>& body) {
    return RunInChild(
        [&] {
            if (user.uid == kRoot)
                return true;
            std::vector<gid_t> groups = user.groups;
            groups.push_back(user.gid);
            return ::setgroups(groups.size(), groups.data()) == 0 && ::setgid(user.gid) == 0 &&
                   ::setuid(user.uid) == 0;
        },
        body);
}

bool own(const QString& path, uid_t uid, gid_t gid) {
    return ::lchown(QFile::encodeName(path).constData(), uid, gid) == 0;
}

bool setMode(const QString& path, mode_t mode) {
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

struct stat statOf(const QString& path) {
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

// What a line of `results` (one "name: outcome" a line) says of `name`.
QMap<QString, QString> outcomes(const QString& results) {
    QMap<QString, QString> map;
    for (const QString& line : results.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(QStringLiteral(": "));
        map.insert(line.left(colon), line.mid(colon + 2));
    }
    return map;
}

void tell(const QString& name, const WriteResult& result) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(name),
                 qPrintable(result ? QStringLiteral("ok") : result.reason));
}

// The output of a tool of the acl and attr packages, run as root; empty when it failed.
QString tool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << ' ' << arguments.join(' ').toStdString() << ": "
                      << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool haveTools() {
    for (const char* name : {"setfacl", "getfacl", "setfattr", "getfattr"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty())
            return false;
    }
    return true;
}

// Everything that says who may use `path`: owner, group, the ACL with the mode, user.* attributes.
QString sharing(const QString& path) {
    return tool("getfacl", {"-p", path}) + tool("getfattr", {"-d", path});
}

} // namespace

// A link another user planted in a folder everybody writes to (sticky, like /tmp) is followed by
// no write, whoever writes (root too), whether it names a file or no file yet, wherever it is met
// on the way (a chain, a folder); our own link there, or one of the folder's owner, is followed,
// and so is another user's link in a folder that is not shared.
TEST(FilesSharedFolders, APlantedLinkIsNeverWrittenThrough) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play two users";
    for (const User& writer : {kRootUser, kNobodyUser}) {
        SCOPED_TRACE(writer.uid);
        QTemporaryDir dir;
        ASSERT_TRUE(setMode(dir.path(), 0755));
        const QString shared = dir.filePath("shared"), home = dir.filePath("home");
        const QString other = dir.filePath("other");
        ASSERT_TRUE(QDir(dir.path()).mkdir("shared") && QDir(dir.path()).mkdir("home") &&
                    QDir(dir.path()).mkdir("other"));
        ASSERT_TRUE(setMode(shared, 01777));
        // The writer's own home, and a folder everybody writes to that is not sticky: there
        // anybody may remove or replace a link anyway, so the kernel follows every link.
        ASSERT_TRUE(own(home, writer.uid, writer.gid) && setMode(home, 0755));
        ASSERT_TRUE(setMode(other, 0777));
        const QString precious = home + "/precious.conf";
        ASSERT_TRUE(writeFile(precious, "secret") && own(precious, writer.uid, writer.gid) &&
                    setMode(precious, 0600));

        struct Case {
            const char* write;   // the path written, in the test's folder
            const char* link;    // the link planted for it
            QString target;      // what the link names
            uid_t owner;         // the link's
            const char* refused; // the link the refusal names; nullptr: written through
        };
        const std::vector<Case> cases = {
            {"shared/report.csv", "shared/report.csv", precious, kDaemon, "shared/report.csv"},
            {"shared/new.csv", "shared/new.csv", home + "/new.conf", kDaemon, "shared/new.csv"},
            {"shared/mine.csv", "shared/mine.csv", home + "/mine.csv", writer.uid, nullptr},
            {"shared/folder's.csv", "shared/folder's.csv", home + "/folder's.csv", kRoot, nullptr},
            {"shared/chain.csv", "shared/chain.csv", shared + "/report.csv", writer.uid,
             "shared/report.csv"},
            {"shared/docs/new.csv", "shared/docs", home, kDaemon, "shared/docs"},
            {"other/theirs.csv", "other/theirs.csv", home + "/theirs.csv", kDaemon, nullptr},
        };
        for (const Case& c : cases) {
            const QString link = dir.filePath(c.link);
            ASSERT_TRUE(QFile::link(c.target, link) && own(link, c.owner, c.owner)) << c.link;
        }
        const ProgramRun run = runAs(writer, [&] {
            for (const Case& c : cases) {
                const QString path = dir.filePath(c.write);
                tell(c.write, writeWhole(path, "csv"));
                tell(QStringLiteral("can ") + c.write, canWrite(path));
                std::fprintf(stderr, "target %s: %s\n", c.write, qPrintable(writeTarget(path)));
            }
            return 0;
        });
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QMap<QString, QString> said = outcomes(run.err);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.write);
            const QString path = dir.filePath(c.write);
            if (c.refused) {
                const bool folder =
                    QString::fromLatin1(c.write).startsWith(c.refused + QString("/"));
                const QString kind = folder ? "Папка " : "Файл ";
                const QString reason = kind + dir.filePath(c.refused) +
                                       " — ссылка, созданная другим пользователем в общей папке: "
                                       "запись через нее запрещена";
                EXPECT_EQ(said.value(c.write), reason);
                EXPECT_EQ(said.value(QStringLiteral("can ") + c.write), reason);
                EXPECT_EQ(said.value(QStringLiteral("target ") + c.write), path);
            } else {
                EXPECT_EQ(said.value(c.write), "ok");
                EXPECT_EQ(readFile(c.target), "csv");
                EXPECT_EQ(said.value(QStringLiteral("target ") + c.write), c.target);
                EXPECT_TRUE(QFileInfo(path).isSymLink());
            }
        }
        EXPECT_EQ(readFile(precious), "secret");
        EXPECT_EQ(statOf(precious).st_mode & 07777, 0600u);
        EXPECT_FALSE(QFileInfo::exists(home + "/new.conf"));
        EXPECT_FALSE(QFileInfo::exists(home + "/new.csv"));
    }
}

// A file its owner shares keeps what shares it when it is replaced, whoever replaces it (the
// owner, root): owner and group, the mode, an ACL entry for a colleague (the group's own bits
// stay r--, the ACL's mask is not taken for them) and a user.* attribute; a folder's default ACL
// is not given to a file that had no ACL. A new file in that folder gets what any new file gets.
TEST(FilesAccess, AReplacedFileKeepsWhatSharesIt) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play two users";
    if (!haveTools())
        GTEST_SKIP() << "needs setfacl, getfacl, setfattr and getfattr (Debian's acl and attr)";
    QTemporaryDir dir;
    ASSERT_TRUE(setMode(dir.path(), 0777));
    const QString table = dir.filePath("T.db");
    ASSERT_TRUE(writeFile(table, "rows"));
    ASSERT_TRUE(own(table, kNobody, kNogroup) && setMode(table, 0640));
    tool("setfacl", {"-m", "u:daemon:rw-", table});
    tool("setfattr", {"-n", "user.checked", "-v", "проверено", table});
    const QString before = sharing(table);
    ASSERT_TRUE(before.contains("user:daemon:rw-") && before.contains("group::r--") &&
                before.contains("user.checked"))
        << before.toStdString();

    const ProgramRun byOwner =
        runAs(kNobodyUser, [&] { return writeWhole(table, "more rows") ? 0 : 1; });
    EXPECT_EQ(byOwner.exitCode, 0) << byOwner.err.toStdString();
    EXPECT_EQ(readFile(table), "more rows");
    EXPECT_EQ(sharing(table), before);
    EXPECT_EQ(accessChangeReason(table), QString());
    EXPECT_TRUE(writeWhole(table, "root's rows"));
    EXPECT_EQ(sharing(table), before);

    // A folder whose default ACL a file without an ACL must not take on a replacement.
    const QString folder = dir.filePath("acl");
    ASSERT_TRUE(QDir(dir.path()).mkdir("acl"));
    const QString plain = folder + "/plain.csv", ours = folder + "/ours.csv";
    ASSERT_TRUE(writeFile(plain, "plain") && setMode(plain, 0644));
    tool("setfacl", {"-d", "-m", "u:daemon:rw-", folder});
    const QString plainBefore = sharing(plain);
    EXPECT_TRUE(writeWhole(plain, "replaced"));
    EXPECT_EQ(sharing(plain), plainBefore);
    // A new file: as a file the system makes there itself.
    const QString made = folder + "/made.csv";
    ASSERT_TRUE(writeFile(made, "made"));
    ASSERT_TRUE(writeWhole(ours, "ours"));
    EXPECT_EQ(sharing(ours).replace("ours.csv", "made.csv"), sharing(made));
}

// Where the new file could not keep the old one's owner or group, the write is refused with the
// reason before anything is written, and the file stays as it was: a colleague who may change the
// owner's file (through the group) cannot give a new file to the owner; an owner keeps a group he
// belongs to, but cannot give his file one he does not.
TEST(FilesAccess, AReplacementThatWouldChangeTheOwnerOrGroupIsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play two users";
    QTemporaryDir dir;
    ASSERT_TRUE(setMode(dir.path(), 0777));
    const QString table = dir.filePath("T.db");
    struct Case {
        const char* who;
        User writer;
        const char* reason; // nullptr: written, owner and group kept
    };
    const Case cases[] = {
        {"a colleague in the file's group",
         {kDaemon, kDaemonGroup, {kUsers}},
         "файл принадлежит пользователю nobody, новый файл принадлежал бы вам"},
        {"the owner, in the file's group", {kNobody, kNogroup, {kUsers}}, nullptr},
        {"the owner, not in the file's group",
         {kNobody, kNogroup, {}},
         "файл принадлежит группе users, новый файл принадлежал бы группе nogroup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        ASSERT_TRUE(writeFile(table, "rows"));
        ASSERT_TRUE(own(table, kNobody, kUsers) && setMode(table, 0664));
        const ProgramRun run = runAs(c.writer, [&] {
            tell("reason", {accessChangeReason(table), 0});
            tell("can", canWrite(table));
            tell("write", writeWhole(table, "changed"));
            return 0;
        });
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QMap<QString, QString> said = outcomes(run.err);
        const struct stat after = statOf(table);
        EXPECT_EQ(after.st_uid, kNobody);
        EXPECT_EQ(after.st_gid, kUsers);
        EXPECT_EQ(after.st_mode & 07777, 0664u);
        if (c.reason) {
            EXPECT_EQ(said.value("reason"), QString::fromUtf8(c.reason));
            EXPECT_EQ(said.value("can"), QString::fromUtf8(c.reason));
            EXPECT_EQ(said.value("write"), QString::fromUtf8(c.reason));
            EXPECT_EQ(readFile(table), "rows");
        } else {
            EXPECT_EQ(said.value("reason"), "ok");
            EXPECT_EQ(said.value("write"), "ok");
            EXPECT_EQ(readFile(table), "changed");
        }
        EXPECT_EQ(platform::testing::folderEntries(dir.path()), QStringList{"T.db"});
    }
}
