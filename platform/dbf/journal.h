#pragma once
// The journal of a change written in place: what lets an edit of a few records cost what it
// changes, not the whole table, and still leave the old table or the new one after a kill or a
// power cut.
//
// A change in place is a few writes at offsets of the table file, the records first and the
// header (date of last update, record count) last. Before the first of them the journal is
// written beside the table and flushed: the table's file name, its size, and every write with
// the bytes it replaces, under a checksum. Then the writes, a flush of the table, and the journal
// is removed. A kill at any moment leaves every value old or new for any reader of the file; the
// next open of the table completes the change when it finds a whole journal (its checksum holds)
// that fits the table (every byte it covers is as before or as after), and removes one that is
// not whole (the table was not touched yet) or that belongs to an earlier table of that name.
//
// The journal's name is short and of fixed length whatever the table's name (which may have 255
// bytes): ".dbf-journal-" and 16 hex digits of a hash of the table's file name. It is made
// exclusively and never through a link, and gets no wider permissions than the table.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace platform::dbf::journal {

// One write of a change: `after` at `offset`, where `before` was (shorter than `after`, or
// empty, where the write goes past the end of the file).
struct Entry {
    std::int64_t offset = 0;
    QByteArray before;
    QByteArray after;
};

struct Contents {
    QByteArray tableName;       // the table's file name, as the file system has it
    std::int64_t tableSize = 0; // the table file's size before the change
    std::vector<Entry> entries; // in the order they are written
};

// The journal's file name for a table of this file name.
QByteArray nameFor(QByteArrayView tableName);
// The journal's path beside the table file `tablePath` (links resolved already).
QString pathFor(const QString& tablePath);

QByteArray encode(const Contents& contents);
enum class Decoded {
    Whole,      // the journal of a change, complete
    Incomplete, // ours, cut short or not the bytes that were written (a power cut)
    NotOurs,    // some other file under that name
};
// Never reads outside `bytes`; every length and count is checked.
Decoded decode(QByteArrayView bytes, Contents* contents);

// Whether every byte the journal covers is, in the file, as before the change or as after it
// (`read` gives the file's bytes at an offset, shorter at its end): the journal is of this table.
bool fits(const Contents& contents,
          const std::function<QByteArray(std::int64_t offset, std::int64_t length)>& read);

// A write of a change in place: `bytes` at `offset` of the table file.
struct Write {
    std::int64_t offset = 0;
    QByteArray bytes;
};

struct Outcome {
    int error = 0;        // errno of what failed; 0 when the change is written
    bool journal = false; // the failure was making the journal: the table was not touched
    bool undone = true;   // on failure: the table's bytes are as before the change (else the
                          // journal stays, and the next open completes the change)
    QString journalPath;  // the journal's path
};

// Writes `writes` in order into the table open as `fd` (file name `tableName`, journal at
// `journalPath`), through the journal. A journal that cannot be made (EEXIST: a file has its
// name) leaves the table untouched.
Outcome writeInPlace(int fd, const QByteArray& tableName, const QString& journalPath,
                     const std::vector<Write>& writes);

// What open() found beside a table.
enum class Found {
    Nothing,   // no journal
    Completed, // a whole journal of this table: the change was completed, the journal removed
    Removed,   // a journal cut short, or one of an earlier table of this name: removed
    NotOurs,   // a file under the journal's name that is no journal of ours (a link, another
               // file, the journal of another name with the same hash): left alone
    Foreign,   // a journal left by a user who could not have changed the table: left alone
    Pending,   // a journal found for a table that cannot be written now: left alone
    Failed,    // the change could not be completed (error)
};
struct Recovery {
    Found found = Found::Nothing;
    int error = 0;
};
// Completes or removes what a kill left beside the table open as `fd`. A table that cannot be
// written (`writable` false) is not touched, nor its journal.
Recovery recover(int fd, const QByteArray& tableName, const QString& journalPath, bool writable);

// The steps of writeInPlace, for tests that kill a child at each of them in turn: called after
// each step when set (in this process only).
enum class Step { JournalMade, JournalFlushed, TableWrite, TableFlushed, JournalRemoved };
void setStepObserver(std::function<void(Step)> observer);

} // namespace platform::dbf::journal
