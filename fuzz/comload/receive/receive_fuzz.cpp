// The receive state fed any characters in any chunking, as a serial port might deliver them.
//
// Input: a sequence of chunks. A control byte below 0xF0 is followed by that many plus one
// characters; a control byte from 0xF0 up repeats the next character (control − 0xEF) × 8192
// times, so that streams longer than the receive buffer are reachable from short inputs.
// Whenever a download ends (refused, complete) a new one starts. The image's decoding has a target
// of its own (../stream); this one is about the session, so an input ends once its chunks have cost
// the state two full buffers (each chunk is scanned, and the buffer searched for its "S" again):
// enough to fill the buffer and run past its end, and every input stays quick.

#include "comload/core/receivestate.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto state = std::make_unique<comload::ReceiveState>();
    state->StartIdentification();
    std::vector<char> chunk;
    constexpr std::size_t kWorkBudget = 2 * comload::kReceiveBufferSize;
    std::size_t work = 0;
    std::size_t at = 0;
    while (at < size) {
        const std::uint8_t control = data[at++];
        chunk.clear();
        if (control >= 0xF0) {
            if (at == size)
                break;
            chunk.assign(std::size_t(control - 0xEF) * 8192, static_cast<char>(data[at++]));
        } else {
            const std::size_t length = std::min<std::size_t>(control + 1u, size - at);
            chunk.assign(data + at, data + at + length);
            at += length;
        }
        work += chunk.size() + state->receivedCount();
        if (work > kWorkBudget)
            break;
        const comload::ChunkOutcome outcome = state->Receive(chunk);
        Check(state->receivedCount() <= comload::kReceiveBufferSize);
        for (int i = 0; i < comload::kSectionCount; ++i)
            Check(state->Progress(i) >= 0 && state->Progress(i) <= 100);
        (void)state->CountText();
        switch (outcome.event) {
        case comload::ReceiveEvent::Complete:
            Check(state->image().ImageLength <= comload::kMaxImageLength);
            state->StartIdentification();
            break;
        case comload::ReceiveEvent::Refused:
            Check(!state->failure().isEmpty());
            Check(state->image().ImageLength == 0);
            state->StartIdentification();
            break;
        default:
            break;
        }
    }
    return 0;
}
