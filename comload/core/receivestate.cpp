/*
 * Turns the instrument's character stream into an identification and then a flash image. Receive
 * buffers each chunk. While identifying, it looks for the nine-character answer, which also sets
 * the section layout. During the archive, ParseHeaders follows the count headers for progress,
 * until a "P" lets Assemble convert the characters between "S" and "P" into bytes. Each byte is
 * two characters offset from "0", low nibble first.
 */
#include "comload/core/receivestate.h"

#include "comload/core/generations.h"

#include <algorithm>
#include <string_view>

namespace comload {

namespace {

constexpr std::uint8_t kCheckByte = 0x10;
constexpr std::uint8_t kHighestCode = 5;
constexpr std::uint32_t kAnswerLength = 9;
// Offsets from the "S": a section's count takes 4 characters, its records follow.
constexpr std::uint64_t kCountChars = kCountSize * 2;

// Only "0" to "?" are digits: "0" gives 0, ":" gives 10 and "?" gives 15; anything else gives -1.
int Nibble(char c) {
    const int value = static_cast<unsigned char>(c) - '0';
    return value >= 0 && value <= 15 ? value : -1;
}

// One byte from its two characters, low nibble first. Characters outside "0" … "?" wrap as the
// instrument's arithmetic would; streams with such characters are refused before assembly.
std::uint8_t PairValue(const char* pair) {
    // "01" gives low 0 and high 1, so 0x10, the check byte.
    const auto low = static_cast<std::uint8_t>(pair[0] - '0');
    const auto high = static_cast<std::uint8_t>(pair[1] - '0');
    return static_cast<std::uint8_t>((high << 4) | (low & 0x0F));
}

// Little-endian: the first pair is the low byte, so "2000" gives 2.
std::uint16_t WordValue(const char* chars) {
    return static_cast<std::uint16_t>(PairValue(chars) | (PairValue(chars + 2) << 8));
}

QString TwoDigits(std::uint8_t value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString InstrumentTypeName(std::uint8_t code) {
    const Generation* generation = generationOfCode(code);
    return generation ? generation->shownName : QString();
}

// Forgets the buffered characters and the section headers but keeps the phase, the layout and the
// image.
void ReceiveState::Reset() {
    endSeen_ = false;
    received_ = 0;
    sections_ = {};
}

void ReceiveState::StartIdentification() {
    Reset();
    inArchive_ = false;
    phase_ = Phase::Identify;
    failure_.clear();
    image_.ImageLength = 0;
}

void ReceiveState::TakeBackAnswer() {
    StartIdentification();
    // Marks an archive as in progress, so Identify discards everything until a "P", and clears the
    // identification the answer had given.
    inArchive_ = true;
    image_.InstrumentType = 0;
    image_.VersionText.clear();
    image_.VersionNumber.clear();
}

ChunkOutcome ReceiveState::Receive(std::span<const char> chunk) {
    ChunkOutcome outcome;
    // Control letters are looked at before buffering. A "Z" anywhere restarts at once, and the
    // chunk is not kept, including any characters before the "Z".
    for (const char c : chunk) {
        if (c == 'P') {
            endSeen_ = true;
        } else if (c == 'S') {
            outcome.stopTimer = true;
        } else if (c == 'Z') {
            // The instrument starts over: so does the download.
            outcome.stopTimer = true;
            StartIdentification();
            outcome.event = ReceiveEvent::Restart;
            return outcome;
        }
    }
    // Written as a subtraction so the sum cannot wrap; received_ never exceeds the buffer size. A
    // refused chunk empties the buffer but keeps the phase.
    if (chunk.size() > kReceiveBufferSize - received_) {
        outcome.event = Refuse(QStringLiteral("Поток данных длиннее приемного буфера (%1 символа). "
                                              "Данные не приняты.")
                                   .arg(kReceiveBufferSize));
        return outcome;
    }
    std::copy(chunk.begin(), chunk.end(), buffer_.begin() + received_);
    received_ += static_cast<std::uint32_t>(chunk.size());

    if (phase_ == Phase::Identify) {
        outcome.event = Identify();
        return outcome;
    }
    if (phase_ == Phase::Archive)
        ParseHeaders();
    if (endSeen_) {
        endSeen_ = false;
        outcome.event = Assemble();
    }
    return outcome;
}

ReceiveEvent ReceiveState::Identify() {
    if (endSeen_) {
        // The end of an archive that was already being sent: nothing before it is an answer.
        endSeen_ = false;
        inArchive_ = false;
        // Everything up to and including the last "P" is dropped, and what followed it is moved to
        // the front.
        const auto after =
            static_cast<std::uint32_t>(std::string_view(buffer_.data(), received_).rfind('P') + 1);
        std::copy(buffer_.begin() + after, buffer_.begin() + received_, buffer_.begin());
        received_ -= after;
        if (received_ == 0)
            return ReceiveEvent::ArchiveEnded; // what was asked meanwhile may have been lost
    }
    // Inside an archive, any nine characters may look like an answer: wait for its "P".
    if (inArchive_ ||
        std::string_view(buffer_.data(), received_).find('S') != std::string_view::npos) {
        inArchive_ = true;
        received_ = 0;
        return ReceiveEvent::Noise;
    }
    if (received_ < kAnswerLength)
        return ReceiveEvent::None;
    // The answer is the last thing the instrument sends before it waits for "N".
    const char* answer = buffer_.data() + received_ - kAnswerLength;
    const bool checkValid =
        Nibble(answer[0]) >= 0 && Nibble(answer[1]) >= 0 && PairValue(answer) == kCheckByte;
    // The subtraction wraps for characters below "0", so they land above 5 and fail the code
    // check.
    const auto code = static_cast<std::uint8_t>(answer[2] - '0');
    const bool versionValid =
        std::all_of(answer + 3, answer + kAnswerLength, [](char c) { return Nibble(c) >= 0; });
    if (!checkValid || code > kHighestCode || !versionValid) {
        // More characters than an answer, and not ending in one: the rest of an archive.
        inArchive_ = true;
        received_ = 0;
        return ReceiveEvent::Noise;
    }
    // Each version byte is shown as two decimal digits. With a = 1, b = 2 and c = 3, VersionText
    // is "03.02.01" and VersionNumber is "010203", read as 10203 and so the Earlier layout. A byte
    // above 99 gives three digits.
    const std::uint8_t a = PairValue(answer + 3);
    const std::uint8_t b = PairValue(answer + 5);
    const std::uint8_t c = PairValue(answer + 7);
    image_.VersionText =
        TwoDigits(c) + QLatin1Char('.') + TwoDigits(b) + QLatin1Char('.') + TwoDigits(a);
    image_.VersionNumber = TwoDigits(a) + TwoDigits(b) + TwoDigits(c);
    image_.InstrumentType = code;
    // The layout is fixed here because ParseHeaders needs it from the first archive character.
    layout_ = imageLayoutOf(code, layoutForVersion(image_.VersionNumber));
    // Reset also drops the answer from the buffer, so the archive is read into an empty buffer.
    Reset();
    phase_ = Phase::Archive;
    return ReceiveEvent::Identified;
}

std::ptrdiff_t ReceiveState::FirstIndexOf(char letter) const {
    const auto end = buffer_.begin() + received_;
    const auto it = std::find(buffer_.begin(), end, letter);
    return it == end ? -1 : it - buffer_.begin();
}

void ReceiveState::ParseHeaders() {
    const std::ptrdiff_t found = FirstIndexOf('S');
    if (found < 0)
        return;
    const auto s = static_cast<std::uint64_t>(found);
    const std::uint64_t n = received_;
    // Each header is read only when its four characters have arrived.
    std::uint64_t countAt = s + 1;
    for (int i = 0; i < layout_.sectionCount; ++i) {
        ReceiveSection& section = sections_[i];
        if (!section.known) {
            // A header is read only once at least one character follows its four count characters.
            if (n < countAt + kCountChars + 1)
                return;
            const SectionLayout& layout = layout_.sections[i];
            section.count = WordValue(buffer_.data() + countAt);
            section.size = static_cast<std::uint32_t>(section.count * layout.recordSize * 2);
            section.start = static_cast<std::uint32_t>(countAt + kCountChars + layout.reserved * 2);
            section.known = true;
        }
        countAt = section.start + std::uint64_t{section.size};
    }
}

// Gives the percent of the section's characters that have arrived. With start 5, size 188 and 99
// received, it is 94 × 100 / 188 = 50. Before the section starts the value clamps to 0, and a
// section of no records reads 100.
int ReceiveState::Progress(int index) const {
    const ReceiveSection& section = sections_[index];
    if (!section.known)
        return 0;
    if (section.size == 0)
        return 100;
    const std::int64_t done = static_cast<std::int64_t>(received_) - section.start;
    return static_cast<int>(std::clamp<std::int64_t>(100 * done / section.size, 0, 100));
}

// The basic count, then a slash when the layout has a second section, then the individual count
// once known. This gives "12/" before the second header, "12/3" after it, and only "12" for
// ЗОРБЕЛ.02.
QString ReceiveState::CountText() const {
    QString text;
    if (sections_[0].known)
        text = QString::number(sections_[0].count);
    if (sections_[0].known && layout_.sectionCount > 1)
        text += QLatin1Char('/');
    if (sections_[1].known)
        text += QString::number(sections_[1].count);
    return text;
}

// Keeps the message in failure_ and empties the buffer; the phase stays as it was.
ReceiveEvent ReceiveState::Refuse(const QString& why) {
    failure_ = why;
    Reset();
    return ReceiveEvent::Refused;
}

ReceiveEvent ReceiveState::Assemble() {
    const QString failure = DecodeArchiveStream({buffer_.data(), received_}, image_);
    return failure.isEmpty() ? ReceiveEvent::Complete : Refuse(failure);
}

QString DecodeArchiveStream(std::span<const char> stream, InstrumentImage& image) {
    const std::string_view text(stream.data(), stream.size());
    // Uses the first "S" and the first "P"; a "P" before the "S" refuses the stream.
    const std::size_t s = text.find('S');
    const std::size_t p = text.find('P');
    if (s == std::string_view::npos || p == std::string_view::npos || p < s)
        return QStringLiteral("Поток данных поврежден: нет начала архива перед его концом. "
                              "Данные не приняты.");
    const std::string_view data = text.substr(s + 1, p - s - 1);
    if (data.size() % 2 != 0)
        return QStringLiteral("Поток данных поврежден: нечетное число символов данных. "
                              "Данные не приняты.");
    if (data.size() / 2 > kMaxImageLength)
        return QStringLiteral("Образ памяти прибора длиннее %1 байт. Данные не приняты.")
            .arg(kMaxImageLength);
    if (!std::all_of(data.begin(), data.end(), [](char c) { return Nibble(c) >= 0; }))
        return QStringLiteral("Поток данных поврежден: недопустимый символ в данных. "
                              "Данные не приняты.");
    // Bytes are written only after every check has passed, so a refused stream leaves the image as
    // it was. "S0123P" gives the bytes 0x10 and 0x32 and an ImageLength of 2.
    for (std::size_t i = 0; i < data.size() / 2; ++i)
        image.FlashImage[i] = PairValue(data.data() + 2 * i);
    image.ImageLength = static_cast<std::uint16_t>(data.size() / 2);
    return {};
}

} // namespace comload
