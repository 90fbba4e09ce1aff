#pragma once
// The file an export of the report layer writes as it goes: whole or not at all
// (platform::files::writeStreamed), its bytes gathered into pieces of 64 KB so that a report of
// many small records costs few system calls.

#include "platform/files/safewrite.h"
#include "platform/report/reportexport.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace platform::report {

class StreamedFile {
public:
    explicit StreamedFile(files::FileSink& sink) : sink_(sink) {}

    void write(const char* data, qint64 size) {
        pending_.append(data, size);
        written_ += size;
        if (pending_.size() >= kPiece)
            flush();
    }
    void write(const QByteArray& bytes) { write(bytes.constData(), bytes.size()); }

    // Hands on what is gathered; false once a write to the file has failed (writeStreamed then
    // tells why).
    bool flush() {
        ok_ = ok_ && sink_.write(pending_);
        pending_.clear();
        return ok_;
    }
    bool failed() const { return !ok_; }
    qint64 written() const { return written_; } // bytes given so far

private:
    static constexpr qsizetype kPiece = 1 << 16;

    files::FileSink& sink_;
    QByteArray pending_;
    qint64 written_ = 0;
    bool ok_ = true;
};

// Writes the file `fill` produces, whole or not at all. `fill` returns an empty text when it is
// done or when a write failed (the reason is then the system's), else why it gave up.
inline WriteOutcome writeStreamed(const QString& path,
                                  const std::function<QString(StreamedFile&)>& fill) {
    const files::WriteResult written = files::writeStreamed(path, [&fill](files::FileSink& sink) {
        StreamedFile file(sink);
        const QString gaveUp = fill(file);
        if (gaveUp.isEmpty())
            file.flush();
        return gaveUp;
    });
    return {written.ok(), written.reason};
}

} // namespace platform::report
