// Any bytes as the journal beside a table: they are read without a read outside them, both as
// found and sealed with their right checksum (so that what lies behind the checksum is reached);
// a journal read whole is written again to the very same bytes, and checking it against a table
// reads only what the table gives.
#include "platform/dbf/journal.h"

#include <QCryptographicHash>
#include <algorithm>
#include <cstdint>
#include <cstdlib>

using namespace platform::dbf::journal;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray found(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    Contents contents;
    decode(found, &contents);
    const QByteArray sealed = found + QCryptographicHash::hash(found, QCryptographicHash::Sha256);
    if (decode(sealed, &contents) != Decoded::Whole)
        return 0;
    if (encode(contents) != sealed)
        std::abort();
    const QByteArray table(4096, 'x');
    fits(contents, [&table](std::int64_t offset, std::int64_t length) {
        if (offset < 0 || length < 0)
            std::abort();
        if (offset >= table.size())
            return QByteArray();
        return table.mid(static_cast<qsizetype>(offset),
                         static_cast<qsizetype>(std::min<std::int64_t>(length, table.size())));
    });
    return 0;
}
