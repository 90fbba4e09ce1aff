/*
 * Turns system error numbers into Russian reasons a user can read, and wraps a reason with a
 * file's path into a full message. The errno overload maps the common storage and access errors to
 * fixed texts and falls back to the C library's text. The QFileDevice overload uses that mapping
 * whenever an error number was captured, and Qt's own text only when it is zero.
 */
#include "platform/files/fileerror.h"

#include <QDir>
#include <QFileDevice>
#include <cerrno>
#include <cstring>

namespace platform::files {

QString reasonText(int error) {
    switch (error) {
    case ENOSPC:
        return QStringLiteral("Недостаточно места на диске");
#ifdef EDQUOT
    case EDQUOT:
        return QStringLiteral("Превышена дисковая квота");
#endif
    case EFBIG:
        return QStringLiteral("Файл превышает допустимый размер");
    case EROFS:
        return QStringLiteral("Носитель защищен от записи");
    case EACCES:
    // EACCES and EPERM share one text, since to a user both mean the system refused.
    case EPERM:
        return QStringLiteral("Нет доступа");
    case ENOENT:
        return QStringLiteral("Файл или папка не найдены");
    case ENOTDIR:
        return QStringLiteral("Папка не найдена");
    case EISDIR:
        return QStringLiteral("Это имя папки, а не файла");
    case EIO:
        return QStringLiteral("Ошибка ввода-вывода (носитель поврежден или отключен)");
    case ENAMETOOLONG:
        return QStringLiteral("Слишком длинное имя файла");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Открыто слишком много файлов");
    case EEXIST:
        return QStringLiteral("Файл с таким именем уже существует");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("Файл занят другой программой");
    default:
        // Any other number gets strerror's text, decoded from the local 8-bit encoding.
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

QString reasonText(const QFileDevice& file, int error) {
    if (error != 0)
        return reasonText(error);
    return file.errorString();
}

QString writeFailure(const QString& path, const QString& reason) {
    // The path is shown with the platform's native separators.
    return QStringLiteral("Не удалось записать файл %1: %2")
        .arg(QDir::toNativeSeparators(path), reason);
}

QString readFailure(const QString& path, const QString& reason) {
    return QStringLiteral("Не удалось прочитать файл %1: %2")
        .arg(QDir::toNativeSeparators(path), reason);
}

} // namespace platform::files
