// The journal's files on POSIX systems: made with O_EXCL|O_NOFOLLOW, flushed with fsync, and
// their folder flushed after a journal is made or removed.
#include "platform/dbf/journal.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::dbf::journal {

namespace {

std::function<void(Step)>& observer() {
    static std::function<void(Step)> instance;
    return instance;
}

void reached(Step step) {
    if (observer())
        observer()(step);
}

int writeAll(int fd, const char* data, std::int64_t size, std::int64_t offset = -1) {
    while (size > 0) {
        const ssize_t written =
            offset < 0 ? ::write(fd, data, static_cast<size_t>(size))
                       : ::pwrite(fd, data, static_cast<size_t>(size), static_cast<off_t>(offset));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        size -= written;
        if (offset >= 0)
            offset += written;
    }
    return 0;
}

// The file's bytes at `offset`, fewer at its end.
QByteArray readAt(int fd, std::int64_t offset, std::int64_t length) {
    QByteArray bytes(static_cast<qsizetype>(length), '\0');
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t read =
            ::pread(fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got),
                    static_cast<off_t>(offset + got));
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            break;
        got += read;
    }
    bytes.truncate(got);
    return bytes;
}

int flushFolder(const QString& file) {
    const int folder = ::open(QFile::encodeName(QFileInfo(file).path()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return errno;
    const int error = ::fsync(folder) == 0 ? 0 : errno;
    ::close(folder);
    return error;
}

int removeJournal(const QString& journalPath) {
    if (::unlink(QFile::encodeName(journalPath).constData()) != 0)
        return errno;
    return flushFolder(journalPath);
}

// The bytes each write replaces: the file's, or an earlier write's of the same change; none past
// the file's end.
std::vector<Entry> entriesFor(int fd, std::int64_t fileSize, const std::vector<Write>& writes) {
    std::vector<Entry> entries;
    for (const Write& write : writes) {
        const std::int64_t length = write.bytes.size();
        std::vector<int> before(static_cast<std::size_t>(length), -1);
        const QByteArray onDisk = readAt(
            fd, write.offset, std::min(length, std::max<std::int64_t>(0, fileSize - write.offset)));
        for (qsizetype i = 0; i < onDisk.size(); ++i)
            before[static_cast<std::size_t>(i)] = static_cast<unsigned char>(onDisk[i]);
        for (const Entry& earlier : entries) {
            for (qsizetype i = 0; i < earlier.after.size(); ++i) {
                const std::int64_t at = earlier.offset + i - write.offset;
                if (at >= 0 && at < length)
                    before[static_cast<std::size_t>(at)] =
                        static_cast<unsigned char>(earlier.after[i]);
            }
        }
        Entry entry{write.offset, {}, write.bytes};
        for (const int byte : before) {
            if (byte < 0)
                break;
            entry.before.append(static_cast<char>(byte));
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Makes the journal: exclusively, not through a link, readable by those who may change the
// table and by nobody else.
int makeJournal(const QString& journalPath, const struct stat& table, const QByteArray& bytes) {
    const QByteArray name = QFile::encodeName(journalPath);
    const int fd =
        ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    reached(Step::JournalMade);
    // The table's group and the table's modes for group and others, where the group could be
    // given; the owner is the writer, who may change the table.
    if (::fchown(fd, static_cast<uid_t>(-1), table.st_gid) != 0) {
        // Not one of our groups: the journal keeps ours, and its group gets nothing.
    }
    struct stat made {};
    ::fstat(fd, &made);
    const mode_t group = made.st_gid == table.st_gid ? (table.st_mode & 0060) : 0;
    int error = ::fchmod(fd, S_IRUSR | S_IWUSR | group | (table.st_mode & 0006)) == 0 ? 0 : errno;
    if (error == 0)
        error = writeAll(fd, bytes.constData(), bytes.size());
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    ::close(fd);
    if (error == 0)
        error = flushFolder(journalPath);
    if (error != 0)
        ::unlink(name.constData());
    else
        reached(Step::JournalFlushed);
    return error;
}

// Whether the journal's owner could have changed the table: the table's owner, root, this
// process's user, or a user of a group (or everybody) the table lets write.
bool leftByAWriter(const struct stat& journal, const struct stat& table) {
    return journal.st_uid == table.st_uid || journal.st_uid == 0 || journal.st_uid == ::geteuid() ||
           ((table.st_mode & S_IWGRP) && journal.st_gid == table.st_gid) ||
           (table.st_mode & S_IWOTH);
}

} // namespace

Outcome writeInPlace(int fd, const QByteArray& tableName, const QString& journalPath,
                     const std::vector<Write>& writes) {
    Outcome outcome;
    outcome.journalPath = journalPath;
    struct stat table {};
    if (::fstat(fd, &table) != 0) {
        outcome.error = errno;
        outcome.journal = true;
        return outcome;
    }
    Contents contents{tableName, table.st_size, entriesFor(fd, table.st_size, writes)};
    if (const int error = makeJournal(journalPath, table, encode(contents)); error != 0) {
        outcome.error = error;
        outcome.journal = true;
        return outcome;
    }
    int error = 0;
    for (const Write& write : writes) {
        error = writeAll(fd, write.bytes.constData(), write.bytes.size(), write.offset);
        if (error != 0)
            break;
        reached(Step::TableWrite);
    }
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (error == 0) {
        reached(Step::TableFlushed);
        // The removal need not reach the disk now: the next change in place flushes the folder
        // (with its own journal) before it touches the table, and a whole rewrite flushes it
        // with the new file. A journal that a power cut brings back until then holds the values
        // the table has, and is completed once more at the next open: no harm.
        ::unlink(QFile::encodeName(journalPath).constData());
        reached(Step::JournalRemoved);
        return outcome;
    }
    // Put back what was there, newest first; a journal that stays behind completes the change.
    outcome.error = error;
    bool undone = true;
    for (auto entry = contents.entries.rbegin(); entry != contents.entries.rend(); ++entry)
        undone = undone &&
                 writeAll(fd, entry->before.constData(), entry->before.size(), entry->offset) == 0;
    undone = undone && ::ftruncate(fd, table.st_size) == 0 && ::fsync(fd) == 0 &&
             removeJournal(journalPath) == 0;
    outcome.undone = undone;
    return outcome;
}

Recovery recover(int fd, const QByteArray& tableName, const QString& journalPath, bool writable) {
    const QByteArray name = QFile::encodeName(journalPath);
    // Only a regular file is opened: opening a device may do something of its own.
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0)
        return {errno == ENOENT ? Found::Nothing : Found::NotOurs};
    if (!S_ISREG(info.st_mode))
        return {Found::NotOurs};
    const int journal = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (journal < 0)
        return {Found::NotOurs};
    struct stat table {};
    const bool regular = ::fstat(journal, &info) == 0 && S_ISREG(info.st_mode) &&
                         info.st_nlink == 1 && ::fstat(fd, &table) == 0;
    // The journal is read whole; one larger than the largest table we open is none of ours.
    QByteArray bytes;
    if (regular && info.st_size < (std::int64_t(2) << 30))
        bytes = readAt(journal, 0, info.st_size);
    ::close(journal);
    if (!regular || bytes.size() != info.st_size)
        return {Found::NotOurs};
    Contents contents;
    const Decoded decoded = decode(bytes, &contents);
    if (decoded == Decoded::NotOurs ||
        (decoded == Decoded::Whole && contents.tableName != tableName))
        return {Found::NotOurs};
    // A table that cannot be written now is shown as its file has it, the journal left for an
    // open that may write.
    if (!writable)
        return {Found::Pending};
    const bool ofThisTable =
        decoded == Decoded::Whole && fits(contents, [fd](std::int64_t offset, std::int64_t length) {
            return readAt(fd, offset, length);
        });
    // A journal cut short carries nothing, whoever made it (a kill before it was whole); one of
    // an earlier table of this name is of no use to this one. One that may not be removed (a
    // folder where only the owner removes a file) stays, a file like any other.
    if (!ofThisTable)
        return {removeJournal(journalPath) == 0 ? Found::Removed : Found::NotOurs};
    if (!leftByAWriter(info, table))
        return {Found::Foreign};
    for (const Entry& entry : contents.entries) {
        if (const int error =
                writeAll(fd, entry.after.constData(), entry.after.size(), entry.offset);
            error != 0)
            return {Found::Failed, error};
    }
    if (::fsync(fd) != 0)
        return {Found::Failed, errno};
    // A journal that stays is completed once more at the next open: no harm.
    removeJournal(journalPath);
    return {Found::Completed};
}

void setStepObserver(std::function<void(Step)> step) {
    observer() = std::move(step);
}

} // namespace platform::dbf::journal
