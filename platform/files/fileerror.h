#pragma once
// Why a file could not be read or written, in words a user can read (Russian), from the system's
// error number. Qt's own texts for these cases ("Unknown error", "Write canceled by application")
// hide the cause; a user needs to know that the disk is full or the medium is write-protected.

#include <QString>

class QFileDevice;

namespace platform::files {

// The reason for an errno value: ENOSPC "Недостаточно места на диске", EFBIG "Файл превышает
// допустимый размер", EROFS "Носитель защищен от записи", EACCES/EPERM "Нет доступа", …; the
// system's text for the others.
QString reasonText(int error);

// The reason a file operation failed: from errno when the system set one, else Qt's text.
// Call it right after the failing call, before anything else can change errno.
QString reasonText(const QFileDevice& file, int error);

// "Не удалось записать файл PATH: REASON" / "Не удалось прочитать файл PATH: REASON".
QString writeFailure(const QString& path, const QString& reason);
QString readFailure(const QString& path, const QString& reason);

} // namespace platform::files
