/*
 * Writes and reads the short text file kept beside a raw image, recording the instrument type,
 * software version, length and SHA-256 of that image. writeReceivedImage prepares both files and
 * commits the origin text first. readImageOrigin limits the file's size and passes its text to
 * parseImageOrigin. The parser checks the keys and their values, and then checks the length and
 * hash against the image bytes it is given.
 */
#include "comload/core/imageorigin.h"

#include "comload/core/generations.h"
#include "comload/core/tablecommands.h"
#include "platform/files/inputfile.h"
#include "platform/files/safewrite.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <array>

namespace comload {

namespace {

const QByteArray kType = QByteArrayLiteral("instrument-type");
const QByteArray kVersion = QByteArrayLiteral("software-version");
const QByteArray kLength = QByteArrayLiteral("image-length");
const QByteArray kHash = QByteArrayLiteral("image-sha256");

// An origin file is a few lines; a longer file is not one.
constexpr qint64 kMaxOriginSize = 4096;
// The highest generation code an identification answer can carry; a larger instrument-type makes
// the file count as damaged.
constexpr int kHighestCode = 5;

// Lowercase hex, the only form the image-sha256 check below accepts.
QByteArray sha256(std::span<const std::uint8_t> bytes) {
    return QCryptographicHash::hash(
               QByteArrayView(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())),
               QCryptographicHash::Sha256)
        .toHex();
}

ImageOrigin unusable(const QString& why) {
    ImageOrigin origin;
    origin.state = ImageOrigin::State::Unusable;
    origin.error = why;
    return origin;
}

// Codes without a generation (0, 2, 4) are named by their number in the comment line.
QString instrumentText(int code) {
    if (const Generation* generation = generationOfCode(code))
        return generation->name;
    return QStringLiteral("с кодом типа %1").arg(code);
}

} // namespace

QString imageOriginPath(const QString& imagePath) {
    return imagePath + QStringLiteral(".txt");
}

QByteArray imageOriginText(const InstrumentImage& image, const QString& imagePath) {
    // The comment stays one line whatever the file is called.
    QString name = QFileInfo(imagePath).fileName();
    name.replace(QLatin1Char('\n'), QLatin1Char('?')).replace(QLatin1Char('\r'), QLatin1Char('?'));
    QByteArray text = QStringLiteral("# Образ памяти %1 принят с прибора %2, версия ПО %3.\n")
                          .arg(name, instrumentText(image.InstrumentType), image.VersionText)
                          .toUtf8();
    // Keys are written one per line in a fixed order; the parser accepts them in any order.
    text += kType + '=' + QByteArray::number(image.InstrumentType) + '\n';
    text += kVersion + '=' + image.VersionNumber.toUtf8() + '\n';
    text += kLength + '=' + QByteArray::number(image.ImageLength) + '\n';
    text += kHash + '=' + sha256(image.bytes()) + '\n';
    return text;
}

ImageOrigin parseImageOrigin(const QByteArray& text, std::span<const std::uint8_t> image) {
    const QString damaged = QStringLiteral("он поврежден");
    std::array<QByteArray, 4> values; // type, version, length, hash
    const std::array<const QByteArray*, 4> keys = {&kType, &kVersion, &kLength, &kHash};
    std::array<bool, 4> seen{};
    // A text editor may have put a byte order mark before the first line.
    const QByteArray body = text.startsWith("\xEF\xBB\xBF") ? text.mid(3) : text;
    // Lines end in LF, with an optional CR stripped. Blank lines and lines starting with "#" are
    // skipped, so the written comment line is never read as data.
    for (QByteArray line : body.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith('#'))
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            return unusable(damaged);
        // The key is everything before the first "=" and the value everything after, and neither
        // is trimmed. So "instrument-type = 5" has an unknown key and makes the file damaged.
        const QByteArray key = line.left(equals);
        std::size_t i = 0;
        while (i < keys.size() && *keys[i] != key)
            ++i;
        // An unknown key or a key seen twice refuses the whole file rather than letting one value
        // win.
        if (i == keys.size() || seen[i])
            return unusable(damaged);
        seen[i] = true;
        values[i] = line.mid(equals + 1);
    }
    if (seen != std::array<bool, 4>{true, true, true, true})
        return unusable(damaged);
    // At most nine digits keep toInt and toLongLong from overflowing; a version needs at least the
    // six digits of a VersionNumber.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,9}$"));
    static const QRegularExpression versionDigits(QStringLiteral("^\\d{6,9}$"));
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    const QString type = QString::fromLatin1(values[0]);
    const QString version = QString::fromLatin1(values[1]);
    const QString length = QString::fromLatin1(values[2]);
    if (!digits.match(type).hasMatch() || type.toInt() > kHighestCode ||
        !versionDigits.match(version).hasMatch() || !digits.match(length).hasMatch() ||
        !hex.match(QString::fromLatin1(values[3])).hasMatch())
        return unusable(damaged);
    // The image is compared only after the format checks, so a well-formed file written for other
    // bytes gets its own message rather than "damaged".
    if (length.toLongLong() != qint64(image.size()) || values[3] != sha256(image))
        return unusable(QStringLiteral("он записан для другого образа"));
    ImageOrigin origin;
    origin.state = ImageOrigin::State::Known;
    origin.instrumentType = type.toInt();
    origin.versionNumber = version;
    return origin;
}

ImageOrigin readImageOrigin(const QString& imagePath, std::span<const std::uint8_t> image) {
    const QString path = imageOriginPath(imagePath);
    // No file there gives the default origin, whose state is Absent.
    if (!nameTaken(path))
        return {};
    QFile file(path);
    if (const QString refused = platform::files::openRegularFile(file, QIODevice::ReadOnly);
        !refused.isEmpty())
        return unusable(refused);
    // The size is checked before reading, so an oversized file is refused without being read; the
    // read itself takes at most one byte past the limit.
    if (file.size() > kMaxOriginSize)
        return unusable(QStringLiteral("он поврежден"));
    return parseImageOrigin(file.read(kMaxOriginSize + 1), image);
}

QString checkReceivedImageWritable(const QString& imagePath) {
    // The image path is tried first, so its message is the one returned when both paths fail.
    for (const QString& path : {imagePath, imageOriginPath(imagePath)})
        if (const platform::files::WriteResult possible = platform::files::canWrite(path);
            !possible)
            return possible.message(path);
    return {};
}

QString writeReceivedImage(const QString& imagePath, const InstrumentImage& image) {
    const QString originPath = imageOriginPath(imagePath);
    const auto bytes = image.bytes();
    platform::files::Replacement origin(originPath);
    platform::files::Replacement raw(imagePath);
    // Both replacements are checked, origin first, before either sink gets any data; the first one
    // that fails gives the message.
    for (const auto& [replacement, path] :
         {std::pair{&origin, originPath}, std::pair{&raw, imagePath}})
        if (!replacement->status())
            return replacement->status().message(path);
    origin.sink().write(imageOriginText(image, imagePath));
    // Exactly ImageLength bytes are written, never the unused rest of the 65536-byte buffer.
    raw.sink().write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    // The origin file first: one left beside an older image does not match it and is not used.
    if (const platform::files::WriteResult written = origin.commit(); !written)
        return written.message(originPath);
    if (const platform::files::WriteResult written = raw.commit(); !written)
        return written.message(imagePath);
    return {};
}

} // namespace comload
