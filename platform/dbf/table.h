#pragma once
// A dBase IV table without memo fields: our stand-in for the dBase table component.
//
// File layout (what other dBase readers rely on):
//   header, 32 bytes: version 0x03; last update (years since 1900, month, day); record count
//   (4 bytes); header length (2 bytes, 32 + 32 x fields + 1); record length (2 bytes, 1 + widths);
//   byte 28 production-index flag (0: we write no index file); byte 29 language driver (0xC9,
//   code page 1251);
//   one 32-byte descriptor per field: name (11 bytes, NUL padded), type, 4 reserved, width,
//   decimals, 14 reserved; then 0x0D;
//   records: deletion flag (" " or "*") and the fields as text: character fields left-aligned and
//   blank padded (code page 1251), numeric fields right-aligned fixed point with exactly the
//   field's decimals, an empty number all blanks; then 0x1A, the end-of-file mark.
//
// The whole file is held in memory while the table is open, and the file stays locked (flock),
// so that a second program cannot open it. A change is written so that a kill, a power cut or a
// full disk leaves the table as it was or as the change made it:
// - a change of a few records (setValues, setValue, markDeleted touching at most
//   kInPlaceRecords records) is written in place through a small journal beside the table (see
//   journal.h): a table of 100,000 rows costs an edit no more than one of 1,000;
// - a change of many records (append, remove, pack, renumbering) writes the table anew beside
//   the file and puts it in the file's place in one step.
// Either way a change goes only to the file the table opened: when the name has come to stand
// for another file meanwhile (the table replaced by another program, a stick pulled and another
// mounted at its place), the change is refused with Status::Kind::Replaced and nothing is
// written; saveAs() then writes the table as it is in memory to a file of the user's choice.
//
// Threads. One thread at a time changes the table (append, setValue, setValues, markDeleted,
// remove, pack, saveAs; open and close too); the caller sees to that. Other threads may read
// meanwhile (rowCount, isDeleted, text, number, value, lastUpdate, path, isOpen, isReadOnly,
// checkWritable): each call sees the table as it was before a change or as the change left it,
// never between. A row past the end reads as empty (a change may have removed it since the
// caller counted the rows). fields() and fieldIndex() do not change while the table is open.
// Several reads that must see one state (a row's fields, a sum over the table) are made inside
// a ReadScope, which also makes each read cheaper: it holds the table still for its thread, and
// a change waits until the scope ends. Open and close only while no other thread reads.

#include "platform/files/inputfile.h"
#include "platform/files/safewrite.h"

#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <span>
#include <variant>
#include <vector>

namespace platform::dbf {

enum class FieldType : char {
    Character = 'C',
    Numeric = 'N',
    Float = 'F',   // read as a number, written like Numeric
    Date = 'D',    // read as text (YYYYMMDD)
    Logical = 'L', // read as text
};

struct Field {
    QString name; // up to 10 ASCII characters
    FieldType type = FieldType::Character;
    int width = 1;
    int decimals = 0;
};

// An empty value (blanks), a text (character fields) or a number (numeric fields).
using Value = std::variant<std::monostate, QString, double>;
using Row = std::vector<Value>; // one value per field, in field order; missing values are empty

// Outcome of a command: success, or what went wrong in words a user can read.
struct Status {
    enum class Kind {
        Ok,
        Damaged,
        InUse,
        Io,
        Invalid,
        ReadOnly,
        Replaced, // the table's name stands for another file now (or for none): nothing written
    };
    Kind kind = Kind::Ok;
    QString text;
    bool ok() const { return kind == Kind::Ok; }
    explicit operator bool() const { return ok(); }
    static Status fail(Kind kind, const QString& text) { return {kind, text}; }
};

// The header and field descriptors of a table file, checked against the file's size.
struct Layout {
    std::vector<Field> fields;
    std::vector<int> offsets; // of each field within a record (after the deletion flag)
    int headerLength = 0;
    int recordLength = 0;
    std::int64_t recordCount = 0;
    QDate lastUpdate;
};

// Reads the layout of a table file from its first bytes (at least the header, when the file has
// that many) and its size; never reads outside the bytes. A file whose header, field descriptors
// or record count do not fit its size gives Status::Kind::Damaged.
Status readLayout(std::span<const std::uint8_t> head, std::uint64_t fileSize, Layout* layout);

// The header and descriptors that create() writes for these fields (record count 0).
QByteArray headerFor(const std::vector<Field>& fields, std::int64_t recordCount, QDate date);

// Checks a field list for create(): names, types, widths and decimals a dBase IV table allows.
Status checkFields(const std::vector<Field>& fields);

class Table {
public:
    // The most records a change writes in place; a change of more rewrites the whole table.
    // A few dozen rows cost a journal of a few kilobytes and four flushes; the whole table costs
    // its size, written and flushed, and as much free space.
    static constexpr std::size_t kInPlaceRecords = 32;

    Table();
    ~Table();
    Q_DISABLE_COPY(Table)

    // Writes a new table with these fields and rows, completely or not at all: on any failure no
    // file is left behind and an existing file of that name is untouched. A file of that name
    // that another program holds open is refused. With Place::OnlyIfFree a file of that name is
    // never replaced: one that took the name meanwhile stays, and the message says where the new
    // table was kept.
    static Status create(const QString& path, const std::vector<Field>& fields,
                         const std::vector<Row>& rows = {},
                         files::Place place = files::Place::Replace);

    // Opens a table file exclusively. A file that is not a readable dBase table gives Damaged,
    // one that another program holds open InUse. A file that may be read but not written (its
    // permissions, a write-protected medium) opens read-only: every change then gives ReadOnly.
    // A change that a kill or a power cut interrupted is completed (or, when its journal was not
    // whole, left undone) before the table is read.
    Status open(const QString& path);
    void close();
    bool isOpen() const;
    bool isReadOnly() const;
    // Whether the open table may be changed: ok, or why not (ReadOnly, with its message).
    Status checkWritable() const;
    QString path() const;

    const std::vector<Field>& fields() const { return layout_.fields; }
    int
    fieldIndex(const QString& name) const; // -1 when there is none (names compare ignoring case)
    std::int64_t rowCount() const;         // deleted rows included
    QDate lastUpdate() const;

    bool isDeleted(std::int64_t row) const;
    // The field's text with trailing blanks removed (code page 1251 decoded).
    QString text(std::int64_t row, int field) const;
    // The field's number; empty for blanks or for text that is no number.
    std::optional<double> number(std::int64_t row, int field) const;
    // The field's value as its type reads it: a number for numeric fields, else its text.
    Value value(std::int64_t row, int field) const;

    // Holds the table still for the reads of this thread while it lives (see "Threads" above).
    // The thread that holds one must not wait for a change of the same table meanwhile.
    class ReadScope {
    public:
        explicit ReadScope(const Table& table);
        ~ReadScope();
        Q_DISABLE_COPY(ReadScope)

    private:
        friend class Table;
        const Table& table_;
        const ReadScope* outer_;
        bool locked_;
    };

    // Every change below happens completely or, on any failure, not at all (the file and the
    // table in memory are left as they were). Values are checked before anything is written.

    // Appends rows as one batch.
    Status append(const std::vector<Row>& rows);
    // Writes one field of a row.
    Status setValue(std::int64_t row, int field, const Value& value);
    struct Change {
        std::int64_t row = 0;
        int field = 0;
        Value value;
    };
    // Writes several fields at once (a later change of the same field wins).
    Status setValues(const std::vector<Change>& changes);
    // Marks rows deleted (they stay in the file until pack()).
    Status markDeleted(const std::vector<std::int64_t>& rows);
    // Removes the given rows and the rows marked deleted from the file.
    Status remove(const std::vector<std::int64_t>& rows);
    // Removes the rows marked deleted from the file.
    Status pack();

    // Writes the table as it is in memory to a new file at `path` (as create() does) and makes
    // that file the open, locked table; the file opened before is let go, untouched. What a
    // window offers after a change was refused with Replaced. On failure the table stays the
    // one opened before.
    Status saveAs(const QString& path, files::Place place = files::Place::Replace);

private:
    class Reading;
    using Patches = std::map<std::int64_t, QByteArray>; // byte offset → new bytes
    Status openOnce(const QString& path, bool* replacedMeanwhile);
    bool readsLocked() const;
    Status encodeRow(const Row& row, char* record) const;
    QByteArray headerWith(std::int64_t recordCount) const;
    Status checkStillOpenAtPath() const;
    Status change(const Patches& patches, std::size_t records, const QByteArray& appended = {});
    Status writeInPlace(const Patches& patches, const QByteArray& header,
                        const QByteArray& appended, bool* nameTaken);
    Status replaceFile(const std::function<void(files::FileSink&)>& write);
    Status rewrite(const Patches& patches, const QByteArray& appended);
    void takeFile(std::unique_ptr<QFile> file, const QString& path);
    const char* fieldBytes(std::int64_t row, int field) const;
    bool isDeletedUnlocked(std::int64_t row) const;
    QString textUnlocked(std::int64_t row, int field) const;
    std::optional<double> numberUnlocked(std::int64_t row, int field) const;
    bool inRange(std::int64_t row, int field) const;

    mutable std::shared_mutex lock_; // readers shared; the change of the members below unique
    std::unique_ptr<QFile> file_;
    QString path_;
    QString journalPath_;   // beside the file the table's name led to when it was opened
    QByteArray tableName_;  // that file's name, as the journal records it
    files::HeldInput held_; // no export of the program replaces the table it shows
    QByteArray data_;       // the whole file as it is on disk (header, records; no end mark)
    Layout layout_;
    bool readOnly_ = false;
    QString readOnlyWhy_; // when the table is read-only for a reason of its own
};

// Encodes one value into its field's bytes (exactly field.width bytes at `out`).
Status encodeValue(const Field& field, const Value& value, char* out);

} // namespace platform::dbf
