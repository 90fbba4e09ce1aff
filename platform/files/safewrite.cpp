/*
 * Builds the system-independent write calls on Replacement: a check that makes a new file and
 * discards it, and whole or streamed writes that fill its sink and commit it.
 */
#include "platform/files/safewrite.h"

#include "platform/files/fileerror.h"

// What the safe write is on every system; the rest is in safewrite_posix.cpp.

namespace platform::files {

QString WriteResult::message(const QString& path) const {
    return writeFailure(path, reason);
}

WriteResult canWrite(const QString& path, Place place) {
    const Replacement replacement(path, Replacement::Of::Output, place);
    // With OnlyIfFree, a taken name is refused as EEXIST here. The Replacement is destroyed on
    // return, which removes its new file.
    if (replacement.status() && place == Place::OnlyIfFree && replacement.nameWasTaken())
        return {reasonText(EEXIST), EEXIST};
    return replacement.status();
}

WriteResult writeWhole(const QString& path, const QByteArray& bytes, Place place) {
    return writeStreamed(
        path,
        [&bytes](FileSink& sink) {
            // The sink's result is not needed here, because commit fails with the error the sink
            // recorded.
            sink.write(bytes);
            return QString();
        },
        place);
}

WriteResult writeStreamed(const QString& path, const std::function<QString(FileSink&)>& fill,
                          Place place) {
    Replacement replacement(path, Replacement::Of::Output, place);
    if (!replacement.status())
        return replacement.status();
    // A fill that gives up returns its reason with error number 0, and the destructor removes the
    // uncommitted file.
    if (const QString gaveUp = fill(replacement.sink()); !gaveUp.isEmpty())
        return {gaveUp, 0};
    return replacement.commit();
}

} // namespace platform::files
