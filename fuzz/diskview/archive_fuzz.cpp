// Any bytes as an archive file: decoding must neither crash nor read outside the buffer.
#include "diskview/core/archivedecoder.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto buffer = std::make_unique<diskview::ArchiveBuffer>();
    buffer->Assign({data, size});
    const diskview::DecodedArchive archive = diskview::DecodeArchive(*buffer);
    if (archive.rows.size() > diskview::layout::kMaxRecords)
        __builtin_trap();
    return 0;
}
