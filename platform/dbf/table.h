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
// The whole file is held in memory while the table is open. Every change writes the table anew
// beside the file and replaces it in one step, so that a kill, a power cut or a full disk leaves
// the table as it was or as the change made it, for every reader. The file stays locked (flock)
// while open, so a second program cannot open it.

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
    enum class Kind { Ok, Damaged, InUse, Io, Invalid, ReadOnly };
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
    Table();
    ~Table();
    Q_DISABLE_COPY(Table)

    // Writes a new table with these fields and rows, completely or not at all: on any failure no
    // file is left behind and an existing file of that name is untouched. A file of that name
    // that another program holds open is refused.
    static Status create(const QString& path, const std::vector<Field>& fields,
                         const std::vector<Row>& rows = {});

    // Opens a table file exclusively. A file that is not a readable dBase table gives Damaged,
    // one that another program holds open InUse. A file that may be read but not written (its
    // permissions, a write-protected medium) opens read-only: every change then gives ReadOnly.
    Status open(const QString& path);
    void close();
    bool isOpen() const { return file_ != nullptr; }
    bool isReadOnly() const { return readOnly_; }
    // Whether the open table may be changed: ok, or why not (ReadOnly, with its message).
    Status checkWritable() const;
    QString path() const;

    const std::vector<Field>& fields() const { return layout_.fields; }
    int
    fieldIndex(const QString& name) const; // -1 when there is none (names compare ignoring case)
    std::int64_t rowCount() const { return layout_.recordCount; } // deleted rows included
    QDate lastUpdate() const { return layout_.lastUpdate; }

    bool isDeleted(std::int64_t row) const;
    // The field's text with trailing blanks removed (code page 1251 decoded).
    QString text(std::int64_t row, int field) const;
    // The field's number; empty for blanks or for text that is no number.
    std::optional<double> number(std::int64_t row, int field) const;
    // The field's value as its type reads it: a number for numeric fields, else its text.
    Value value(std::int64_t row, int field) const;

    // Every change below is one write of the whole table: it happens completely or, on any
    // failure, not at all (the file and the table in memory are left as they were). Values are
    // checked before anything is written.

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

private:
    Status encodeRow(const Row& row, char* record) const;
    QByteArray headerWith(std::int64_t recordCount) const;
    Status replaceFile(const std::function<void(files::FileSink&)>& write);
    Status rewrite(const std::map<std::int64_t, QByteArray>& patches,
                   const QByteArray& appended = {});
    const char* fieldBytes(std::int64_t row, int field) const;

    std::unique_ptr<QFile> file_;
    QString path_;
    files::HeldInput held_; // no export of the program replaces the table it shows
    QByteArray data_;       // the whole file as it is on disk (header, records; no end mark)
    Layout layout_;
    bool readOnly_ = false;
};

// Encodes one value into its field's bytes (exactly field.width bytes at `out`).
Status encodeValue(const Field& field, const Value& value, char* out);

} // namespace platform::dbf
