#pragma once
// Which instrument a raw image file came from. A raw image does not say it, and the generations'
// layouts differ: a download written to IMAGE.bin leaves IMAGE.bin.txt beside it with what the
// instrument's identification answer told, so that the image decodes later without being told
// again. The file is short text a person can read:
//
//   # Образ памяти IMAGE.bin принят с прибора ЗОРБЕЛ.02, версия ПО 20.11.03.
//   instrument-type=5            the generation code of the answer (InstrumentType)
//   software-version=031120      VersionNumber
//   image-length=1234            the image it belongs to: its length …
//   image-sha256=…               … and SHA-256, so that a file left beside another image is not
//                                believed
//
// Every field must be there once and valid; anything else makes the file unusable, never guessed.

#include "comload/core/instrumentimage.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <span>

namespace comload {

// The name of the origin file of an image file.
QString imageOriginPath(const QString& imagePath);

// The text of the origin file of a downloaded image written to `imagePath`.
QByteArray imageOriginText(const InstrumentImage& image, const QString& imagePath);

struct ImageOrigin {
    enum class State {
        Absent,   // no origin file
        Known,    // read, and it belongs to the image
        Unusable, // there, but damaged or of another image: `error` says why
    };
    State state = State::Absent;
    int instrumentType = 0;
    QString versionNumber;
    QString error;
};

// Reads the origin file of an image whose bytes are `image`.
ImageOrigin readImageOrigin(const QString& imagePath, std::span<const std::uint8_t> image);
// The same from the origin file's text (for a reader that has it already).
ImageOrigin parseImageOrigin(const QByteArray& text, std::span<const std::uint8_t> image);

// Writes a downloaded image raw to `imagePath` and its origin file beside it, through the safe
// write: both are made whole before either is put in place, the origin file first. Returns an
// empty text, or the message that names the file that could not be written and why.
QString writeReceivedImage(const QString& imagePath, const InstrumentImage& image);
// Whether both files can be written, tried before anybody waits for an instrument.
QString checkReceivedImageWritable(const QString& imagePath);

} // namespace comload
