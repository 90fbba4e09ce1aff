#pragma once
// Files the programs read. Only a regular file is opened: a FIFO would block the program for
// ever and a device has no end, so both are refused before anything is read from them.

#include <QIODevice>
#include <QString>

class QFile;

namespace platform::files {

// Opens `file` (its name set) with `mode` when it names a regular file, or a link to one.
// Returns an empty text on success, else the reason in the user's words; `error` receives the
// system's error number of a failed open (0 when the file is no regular file).
QString openRegularFile(QFile& file, QIODevice::OpenMode mode, int* error = nullptr);

// The files the program reads its data from (an open table, an archive read whole) are held as
// its inputs while it works with them: no write of the program replaces one of them, whatever
// name the write is given (a link, another spelling), except the table's own changes.
class HeldInput {
public:
    HeldInput() = default;
    explicit HeldInput(const QString& path) { hold(path); }
    ~HeldInput() { release(); }
    Q_DISABLE_COPY(HeldInput)
    void hold(const QString& path); // lets go of the file held before
    void release();

private:
    int id_ = 0;
};

// The input held by the program that `path` names, or an empty text.
QString heldInputAt(const QString& path);

// Why a write may not replace `output`: "это тот же файл, что и исходный файл INPUT", or an
// empty text.
QString outputIsInputReason(const QString& output);
// The same for the file of this device and inode number (what the system's stat tells of it).
QString outputIsInputReason(quint64 device, quint64 inode);

// The reason an existing file is refused as an input: "Это не обычный файл, а устройство или
// канал" (also what a write onto such a file is told).
QString notRegularReason();

} // namespace platform::files
