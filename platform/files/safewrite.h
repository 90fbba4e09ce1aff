#pragma once
// The one way the programs write a file they make whole (tables, exports, images, settings of
// their own): the bytes go to a new file beside the target, reach the disk, and then replace the
// target in one step. After a kill, a power cut or a full disk at any moment a reader finds the
// old file or the new one, never a part. A link is written through to the file it names; an
// existing target that is no regular file (a device, a FIFO, a folder) is refused.

#include <QByteArray>
#include <QString>
#include <functional>

namespace platform::files {

struct WriteResult {
    QString reason; // why the file was not written, in the user's words; empty on success
    int errorNumber = 0;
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

// The file a write to `path` replaces: the path itself, or the file a link names.
QString writeTarget(const QString& path);

// Writes `bytes` as the whole new content of `path`.
WriteResult writeWhole(const QString& path, const QByteArray& bytes);

// Writes what `fill` produces as the whole new content of `path`. `fill` returns an empty text
// when it is done, or why it gave up (nothing is then written).
WriteResult writeStreamed(const QString& path, const std::function<QString(FileSink&)>& fill);

} // namespace platform::files
