#include "platform/dbf/journal.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <algorithm>

namespace platform::dbf::journal {

namespace {

// Layout: magic (8); name length (2), name; table size (8); entry count (4); per entry offset
// (8), length after (4), length before (4), before, after; SHA-256 of all that (32).
constexpr QByteArrayView kMagic("DBFJRNL\x01", 8);
constexpr qsizetype kChecksumSize = 32;
constexpr std::int64_t kLargestOffset = std::int64_t(1) << 40; // far past any table we open

QByteArray checksum(QByteArrayView bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

void put(QByteArray& out, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Reads little-endian numbers and byte runs, never past the end.
class Reader {
public:
    explicit Reader(QByteArrayView bytes) : bytes_(bytes) {}
    bool number(int size, std::uint64_t* value) {
        if (bytes_.size() - at_ < size)
            return false;
        *value = 0;
        for (int i = size - 1; i >= 0; --i)
            *value = (*value << 8) | static_cast<unsigned char>(bytes_[at_ + i]);
        at_ += size;
        return true;
    }
    bool run(std::uint64_t size, QByteArray* out) {
        if (static_cast<std::uint64_t>(bytes_.size() - at_) < size)
            return false;
        *out = bytes_.sliced(at_, static_cast<qsizetype>(size)).toByteArray();
        at_ += static_cast<qsizetype>(size);
        return true;
    }
    bool atEnd() const { return at_ == bytes_.size(); }

private:
    QByteArrayView bytes_;
    qsizetype at_ = 0;
};

} // namespace

QByteArray nameFor(QByteArrayView tableName) {
    // Lower-case hex: on FAT a name differing in case is the same file.
    return ".dbf-journal-" +
           QCryptographicHash::hash(tableName, QCryptographicHash::Sha256).left(8).toHex();
}

QString pathFor(const QString& tablePath) {
    const QFileInfo table(tablePath);
    // The folder as given: a current folder whose name is no UTF-8 has no absolute name in text.
    return table.path() + QLatin1Char('/') +
           QFile::decodeName(nameFor(QFile::encodeName(table.fileName())));
}

QByteArray encode(const Contents& contents) {
    QByteArray out = kMagic.toByteArray();
    put(out, static_cast<std::uint64_t>(contents.tableName.size()), 2);
    out.append(contents.tableName);
    put(out, static_cast<std::uint64_t>(contents.tableSize), 8);
    put(out, contents.entries.size(), 4);
    for (const Entry& entry : contents.entries) {
        put(out, static_cast<std::uint64_t>(entry.offset), 8);
        put(out, static_cast<std::uint64_t>(entry.after.size()), 4);
        put(out, static_cast<std::uint64_t>(entry.before.size()), 4);
        out.append(entry.before);
        out.append(entry.after);
    }
    out.append(checksum(out));
    return out;
}

Decoded decode(QByteArrayView bytes, Contents* contents) {
    if (bytes.size() < kMagic.size())
        return kMagic.startsWith(bytes) ? Decoded::Incomplete : Decoded::NotOurs;
    if (!bytes.startsWith(kMagic))
        return Decoded::NotOurs;
    if (bytes.size() < kMagic.size() + kChecksumSize)
        return Decoded::Incomplete;
    const QByteArrayView body = bytes.first(bytes.size() - kChecksumSize);
    if (checksum(body) != bytes.last(kChecksumSize))
        return Decoded::Incomplete;
    Reader in(body.sliced(kMagic.size()));
    Contents read;
    std::uint64_t nameLength = 0, tableSize = 0, count = 0;
    if (!in.number(2, &nameLength) || !in.run(nameLength, &read.tableName) ||
        !in.number(8, &tableSize) || !in.number(4, &count) ||
        tableSize > static_cast<std::uint64_t>(kLargestOffset))
        return Decoded::Incomplete;
    read.tableSize = static_cast<std::int64_t>(tableSize);
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint64_t offset = 0, after = 0, before = 0;
        Entry entry;
        // Every entry takes 16 bytes and its runs: a count past the bytes ends here.
        if (!in.number(8, &offset) || !in.number(4, &after) || !in.number(4, &before) ||
            after == 0 || before > after ||
            offset + after > static_cast<std::uint64_t>(kLargestOffset) ||
            !in.run(before, &entry.before) || !in.run(after, &entry.after))
            return Decoded::Incomplete;
        entry.offset = static_cast<std::int64_t>(offset);
        read.entries.push_back(std::move(entry));
    }
    if (!in.atEnd() || read.entries.empty())
        return Decoded::Incomplete;
    *contents = std::move(read);
    return Decoded::Whole;
}

bool fits(const Contents& contents,
          const std::function<QByteArray(std::int64_t offset, std::int64_t length)>& read) {
    for (const Entry& entry : contents.entries) {
        const QByteArray found = read(entry.offset, entry.after.size());
        for (qsizetype i = 0; i < found.size(); ++i) {
            const std::int64_t at = entry.offset + i;
            const char byte = found[i];
            // A file grown by the change may show zeros where its new bytes had not yet reached
            // the disk.
            bool known = at >= contents.tableSize && byte == '\0';
            for (const Entry& other : contents.entries) {
                const auto in = static_cast<qsizetype>(at - other.offset);
                if (in < 0 || in >= other.after.size())
                    continue;
                known = known || other.after[in] == byte ||
                        (in < other.before.size() && other.before[in] == byte);
            }
            if (!known)
                return false;
        }
    }
    return true;
}

} // namespace platform::dbf::journal
