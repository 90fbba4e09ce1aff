#pragma once
// The receive side of the serial protocol of the ЗОРБЕЛ.01, .02 and .03, without widgets.
//
// Wire facts: 9600 baud, 8N1. The PC sends single letters: "V" (identify), "N" (send the
// archive), "Z" (probe, answered by "Z"). The instrument answers "V" with 9 characters: check byte
// 0x10, the generation digit ("0" + code), version bytes A, B, C. It answers "N" with "S", the
// image bytes as character pairs, "P". A byte travels as two characters, low nibble first, each
// "0" + nibble ("0" … "?"), so data never collides with the markers "P", "S" and "Z".
//
// Chunks arrive in order and of any size; the state keeps what they add up to and tells the
// caller what the chunk asks of it (send a letter, show a failure, finish).
//
// While identifying, characters that are no answer are noise, not a failure: an instrument whose
// download was cancelled goes on sending its archive and answers after that archive's "P". Once
// noise is heard, nothing counts as an answer before the "P"; once that "P" has come, the
// instrument is free and may be asked again. Whether only noise came in the answer time the
// caller decides.

#include "comload/core/imagelayout.h"
#include "comload/core/instrumentimage.h"

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace comload {

// Receive buffer: the archive stream of a full image is "S", 2 × 65535 characters, "P".
constexpr std::size_t kReceiveBufferSize = 131072;
constexpr int kSectionCount = 3; // the progress bars; ЗОРБЕЛ.02 fills only the first

// The instrument's name for a generation code; empty for the codes without one (0, 2, 4).
QString InstrumentTypeName(std::uint8_t code);

struct ReceiveSection {
    bool known = false; // header parsed
    std::uint16_t count = 0;
    std::uint32_t size = 0;  // characters: count × record size × 2
    std::uint32_t start = 0; // index of the first record character
};

// What a chunk asks of the caller.
enum class ReceiveEvent {
    None,         // keep waiting
    Restart,      // a "Z" came: everything so far is discarded; send "V" again
    Noise,        // identifying: characters that are no answer; the instrument is still talking
    ArchiveEnded, // identifying: an earlier archive ended with its "P" and nothing followed yet
    Identified,   // a valid answer: once the line stays quiet, show type and version, send "N"
    Complete,     // "P" came and the image is assembled
    Refused,      // the stream cannot be an image: failure() says why; nothing was assembled
};

struct ChunkOutcome {
    ReceiveEvent event = ReceiveEvent::None;
    bool stopTimer = false; // an "S" or a "Z" came: the instrument is talking
};

// The image of an archive stream: the characters between its first "S" and the first "P", two per
// byte. Empty when they are an image, placed in `image` with its ImageLength; otherwise why the
// stream is refused, and `image` is left as it was.
QString DecodeArchiveStream(std::span<const char> stream, InstrumentImage& image);

class ReceiveState {
public:
    enum class Phase : char { Identify = 'V', Archive = 'N' };

    // Discards what was received and waits for the identification answer ("V" sent).
    void StartIdentification();
    // Clears the flags and the received count, as a reset does.
    void Reset();
    // The answer just identified was followed at once by more characters: it was part of an
    // archive still being sent. Identifying again, and nothing counts before that archive's "P".
    void TakeBackAnswer();

    ChunkOutcome Receive(std::span<const char> chunk);

    Phase phase() const { return phase_; }
    // Identifying, and characters came that are no answer (yet).
    bool HeardNoAnswer() const {
        return phase_ == Phase::Identify && (inArchive_ || received_ > 0);
    }
    std::uint32_t receivedCount() const { return received_; }
    const ReceiveSection& section(int index) const { return sections_[index]; }
    // Progress of a known section, 0 … 100; a section of size 0 is complete.
    int Progress(int index) const;
    // The record counts of the sections that hold measurements: "count1/" once section 1 is known,
    // "count1/count2" once section 2 is; ЗОРБЕЛ.02 has only "count1".
    QString CountText() const;
    QString TypeName() const { return InstrumentTypeName(image_.InstrumentType); }
    // The sections of the identified instrument's image.
    const ImageLayout& Layout() const { return layout_; }
    const QString& failure() const { return failure_; }
    const InstrumentImage& image() const { return image_; }

private:
    ReceiveEvent Identify();
    void ParseHeaders();
    ReceiveEvent Assemble();
    ReceiveEvent Refuse(const QString& why);
    std::ptrdiff_t FirstIndexOf(char letter) const;

    std::array<char, kReceiveBufferSize> buffer_{};
    std::uint32_t received_ = 0;
    Phase phase_ = Phase::Identify;
    bool endSeen_ = false;
    bool inArchive_ = false; // identifying while the rest of an earlier archive arrives
    std::array<ReceiveSection, kSectionCount> sections_{};
    ImageLayout layout_ = imageLayoutOf(0, Zorb03Layout::Current);
    QString failure_;
    InstrumentImage image_;
};

} // namespace comload
