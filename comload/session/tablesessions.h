#pragma once
// "Создать" and "Дополнить" as one sequence each, whoever drives it: the main window (its file
// dialog, its download dialog, its question boxes, its write off the window's thread) or the
// command line (--create, --append; the headless download or an image file). Each session:
//   prepare()  what can be known before anybody waits for the instrument: a new table's name (a
//              free name, or a file the user agreed to replace; no device, FIFO or folder, a
//              folder that takes new files), an append's table that may be changed;
//   take()     the image, from whatever source the caller hands in;
//   write()    the table written, touching nothing but the table: it may run on another thread;
// and each step gives one outcome, which the window shows once in a box and the command line
// prints once on stderr.

#include "comload/core/flashdecoders.h"
#include "comload/core/generations.h"
#include "comload/core/instrumentimage.h"
#include "platform/dbf/table.h"
#include "platform/files/safewrite.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace comload {

// The image a session writes and how it is decoded.
struct SessionImage {
    std::vector<std::uint8_t> bytes;
    int instrumentType = kImageFileCode;
    Zorb03Layout layout = Zorb03Layout::Current;
};
// The image of a download: its instrument type and the layout of its software version.
SessionImage sessionImageOf(const InstrumentImage& image);

// The outcome of a session's step, or of the whole command.
struct SessionOutcome {
    enum class Kind {
        Ok,
        Cancelled,   // the user said "Нет" or ended the download: nothing to tell
        Refused,     // before the download: the name, the folder, the table
        NotReceived, // no image came
        Invalid,     // the image was refused (another generation, damaged): nothing written
        WriteFailed, // the write failed; the message names the file
        Replaced,    // the table's file was replaced meanwhile: nothing written to it
    };
    Kind kind = Kind::Ok;
    QString message;                   // in the user's words, naming the file where there is one
    std::vector<AppendReport> reports; // "Добавлено записей …" of an append, in order
    QString notice;                    // told after the reports when set
    bool ok() const { return kind == Kind::Ok; }
    static SessionOutcome failed(Kind kind, const QString& message) {
        return {kind, message, {}, {}};
    }
};

// Where the image comes from: fills it and returns Ok, Cancelled or NotReceived (with why).
using ImageSource = std::function<SessionOutcome(SessionImage& image)>;

// Asked when a file already has a new table's name: true to replace it. None (the command line's
// rule): a file that has the name is never replaced, and the name is refused at once.
using ReplaceQuestion = std::function<bool(const QString& path)>;

// Whether a new table (or a table saved as another file) may be written at `path`: the place its
// write takes, or none with the outcome (Refused, or Cancelled for a file the user keeps). `held`
// is the table the caller has open: a new table may take its place (once it is closed) only when
// that table may be changed.
struct NewTableName {
    std::optional<platform::files::Place> place;
    SessionOutcome refusal;
};
NewTableName checkNewTableName(const QString& path, const ReplaceQuestion& replace,
                               const platform::dbf::Table* held = nullptr);

// "Создать": a new table from an image. A name that was free is taken only while it is still
// free (a file that took it during the download stays, and the new table is kept beside it); a
// file is replaced only where the user agreed to.
class CreateTableSession {
public:
    CreateTableSession(QString path, ReplaceQuestion replace,
                       const platform::dbf::Table* held = nullptr);

    SessionOutcome prepare();
    SessionOutcome take(const ImageSource& source);
    SessionOutcome write() const;
    // The three steps in turn, up to the first that fails.
    SessionOutcome run(const ImageSource& source);

    const QString& path() const { return path_; }
    const SessionImage& image() const { return image_; }

private:
    QString path_;
    ReplaceQuestion replace_;
    const platform::dbf::Table* held_;
    platform::files::Place place_ = platform::files::Place::OnlyIfFree;
    SessionImage image_;
};

// "Дополнить": the image's newer records appended to an open table, the one checked before the
// download: a file that took the table's name meanwhile gets nothing (Replaced). An image of
// another generation than the table's rows is refused.
class AppendTableSession {
public:
    explicit AppendTableSession(platform::dbf::Table& table) : table_(table) {}

    SessionOutcome prepare() const;
    SessionOutcome take(const ImageSource& source);
    SessionOutcome write();
    SessionOutcome run(const ImageSource& source);

    const SessionImage& image() const { return image_; }

private:
    platform::dbf::Table& table_;
    SessionImage image_;
};

} // namespace comload
