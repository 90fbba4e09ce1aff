#pragma once
// The one way the programs write a file they make whole (tables, exports, images, settings of
// their own): the bytes go to a new file beside the target, reach the disk, and then replace the
// target in one step. After a kill, a power cut or a full disk at any moment a reader finds the
// old file or the new one, never a part. A link is written through to the file it names, but only
// where the kernel would follow it (not one another user planted in a shared folder like /tmp);
// an existing target that is no regular file (a device, a FIFO, a folder) is refused, and so is
// one of the files the program reads its data from (platform::files::HeldInput). The new file
// keeps what makes the old one shared (owner and group, mode, ACL, user.* extended attributes),
// or the write is refused with the reason. A new file has a short name of its own pattern while it
// is written (see temporaryname.h); a write removes only such leftovers of killed writes.

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

namespace platform::files {

// Whether a write may replace a file of its name or only make a new one.
enum class Place {
    Replace,    // the new file takes the place of whatever file the name has
    OnlyIfFree, // the new file gets the name only while no file has it; a file that takes the
                // name meanwhile stays, and the new one is kept beside it (WriteResult::keptAs)
};

struct WriteResult {
    QString reason; // why the file was not written, in the user's words; empty on success
    int errorNumber = 0;
    QString keptAs = {}; // where the new file was kept when its name was taken meanwhile
    bool ok() const { return reason.isEmpty(); }
    explicit operator bool() const { return ok(); }
    // "Не удалось записать файл PATH: REASON"
    QString message(const QString& path) const;
};

// Where the bytes go while a file is written; write() returns false once a write has failed.
class FileSink {
public:
    virtual ~FileSink() = default;
    virtual bool write(const char* data, qint64 size) = 0;
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
};

// The file a write to `path` replaces: the path itself, or the file a link names (through every
// link on the way, each where the kernel would follow it; the path itself where one is refused).
QString writeTarget(const QString& path);

// Whether a write to `path` can begin (its folder takes a new file, an existing target is a
// regular file its owner lets us change; with Place::OnlyIfFree, no file has the name), tried
// without leaving anything behind: what a command checks before it waits for an instrument.
WriteResult canWrite(const QString& path, Place place = Place::Replace);

// Removes what killed writes left in the folder of `path` (our marked files nobody holds): what a
// program does when it opens a file it will write, so that a kill at the moment a write put its
// file in place leaves nothing behind for long.
void removeLeftoversBeside(const QString& path);

// Why a new file put in the place of `path` could not keep what makes the present one shared
// (owner and group, mode, ACL, extended attributes), or an empty text when it can (or there is
// no such file). A replacement that would change them is refused with this reason.
QString accessChangeReason(const QString& path);

// Writes `bytes` as the whole new content of `path`.
WriteResult writeWhole(const QString& path, const QByteArray& bytes, Place place = Place::Replace);

// Writes what `fill` produces as the whole new content of `path`. `fill` returns an empty text
// when it is done, or why it gave up (nothing is then written).
WriteResult writeStreamed(const QString& path, const std::function<QString(FileSink&)>& fill,
                          Place place = Place::Replace);

struct WritePlace; // where the new file goes: its folder, held open, and its name

// The steps of writeStreamed for a caller that keeps the new file open once it has replaced the
// old one (a table keeps its lock on the file it holds, from before the replacement on).
class Replacement {
public:
    // Makes the new file beside the target of `path`; status() says why when it could not. A
    // target that is one of the program's held inputs is refused, unless the write is that
    // input's own change (`ownInput`), and so is one whose access the new file could not keep
    // (accessChangeReason): that is known before the first byte is written.
    enum class Of { Output, OwnInput };
    explicit Replacement(const QString& path, Of what = Of::Output, Place place = Place::Replace);
    ~Replacement(); // removes the new file unless it was committed
    Q_DISABLE_COPY(Replacement)

    const WriteResult& status() const { return status_; }
    // Whether a file (or a link) had the name when the write began.
    bool nameWasTaken() const { return nameTaken_; }
    int descriptor() const { return fd_; } // the new file's, open for reading and writing
    FileSink& sink();
    // Puts the new file in the target's place (its owner, group, mode, ACL and user.* extended
    // attributes kept) once what was written has reached the disk; a failed write or an earlier
    // failure leaves the target as it was. With Place::OnlyIfFree a file that took the name
    // meanwhile stays: the new one is kept beside it ("T (2).db", in WriteResult::keptAs) and the
    // result fails with EEXIST. The descriptor stays open.
    WriteResult commit();
    // The descriptor, now the caller's to close.
    int release();

private:
    class Sink;
    WriteResult begin();
    WriteResult keepAccessOfTarget(bool* exists);
    int giveName();
    int placeOnlyIfFree(const QByteArray& name);
    WriteResult keepBeside();
    QString target_;       // what the write replaces or makes, as a path
    QByteArray temporary_; // the new file's name in the folder; none while it has no name
    Place place_;
    bool nameTaken_ = false;
    Of what_;
    std::unique_ptr<WritePlace> where_;
    WriteResult status_;
    int fd_ = -1;
    bool committed_ = false;
    std::unique_ptr<Sink> sink_;
};

} // namespace platform::files
