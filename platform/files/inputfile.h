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

// Whether the two names lead to one and the same file (through links, other spellings, hard
// links); false when either does not exist.
bool sameFile(const QString& first, const QString& second);

// The refusal of an output that is one of the command's inputs, or an empty text:
// "Не удалось записать файл OUT: это тот же файл, что и исходный файл INPUT".
QString outputIsInput(const QString& output, const QString& input);

// The reason an existing file is refused as an input: "Это не обычный файл, а устройство или
// канал" (also what a write onto such a file is told).
QString notRegularReason();

} // namespace platform::files
