#pragma once
// What the file commands of the main window do with a table and an image, without a window:
// "Создать" (a new table from an image), "Дополнить" (the newer records of an image appended to
// the open table), "Открыть" (a measurement table opened exclusively) and the image file of the
// hidden "Загрузить bin файл". Each returns an outcome; the window or the command line shows it.

#include "comload/core/flashdecoders.h"
#include "platform/dbf/table.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <span>

namespace comload {

inline const QString kDamagedTable = QStringLiteral("База данных повреждена !");

// The image buffer's size: an image file longer than this is refused.
constexpr qint64 kImageBufferSize = 65536;

struct ImageFile {
    QString error;
    QByteArray bytes;
    bool ok() const { return error.isEmpty(); }
};
ImageFile loadImageFile(const QString& path);

struct TableOutcome {
    QString error;
    std::vector<AppendReport> reports; // "Дополнение" messages, in order
    QString notice;                    // shown after the reports when set
    // What kind of failure `error` is: the table's own for a write it refused, Invalid for an
    // image that is refused before anything is written.
    platform::dbf::Status::Kind failure = platform::dbf::Status::Kind::Ok;
    bool ok() const { return error.isEmpty(); }
};

// The instrument's name for an InstrumentType: "ЗОРБЕЛ.01" (1), "ЗОРБЕЛ.03" (3), "ЗОРБЕЛ.02" (the
// rest, which an append decodes as ЗОРБЕЛ.02).
QString instrumentName(int instrumentType);

// Decodes the image of an InstrumentType and writes a new table with its rows, completely or not
// at all (an image refused by its decoder leaves no file). With Place::OnlyIfFree a file that took
// the name meanwhile stays, and the refusal names it and the file the new table was kept in.
TableOutcome createTableFromImage(const QString& path, std::span<const std::uint8_t> image,
                                  int instrumentType, Zorb03Layout layout,
                                  platform::files::Place place = platform::files::Place::Replace);

// Appends the image's records newer than the table's newest rows, in one batch. An image of
// another generation than the table's rows is refused. On failure the table's file is as it was.
// ЗОРБЕЛ.01 records carry no date, so all of them are added again, and the notice says so.
TableOutcome appendImage(platform::dbf::Table& table, std::span<const std::uint8_t> image,
                         int instrumentType, Zorb03Layout layout);

// Opens a measurement table exclusively, read-only when the file cannot be written; a file that
// is not one (or is held by another program) gives its reason in the status.
platform::dbf::Status openMeasurementTable(platform::dbf::Table& table, const QString& path);
// What a user is told when a table cannot be opened: "База данных повреждена !" for a file that
// is no table of ours, else the reason with the file's name (not found, held by another program,
// no access, an archive of the ЗОРБЕЛ.04's program: usbArchiveRefusal).
QString openFailureText(const platform::dbf::Status& status);
QString usbArchiveRefusal(const QString& path);
// Whether a file (or a link, even a dangling one) already has this name.
bool nameTaken(const QString& path);
// A new table is never written over an existing file: the text that refuses it, or empty.
QString existingFileRefusal(const QString& path);

// InstrumentType of an open table from its first row's TYPE: 3 → 3, 2 or 5 → 5, anything else
// (also an empty table) → 1.
int instrumentTypeOfTable(const platform::dbf::Table& table);

inline std::span<const std::uint8_t> bytesOf(const QByteArray& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

} // namespace comload
