#pragma once
// Builds the bytes of a diskview archive from records described field by field.
//
// Description (one item per line, "#" starts a comment, fields are name=value):
//   mode 1                       header mode (1 full, anything else short); default 1
//   record year=2019 month=3 day=5 hour=9 minute=5 second=0 dependency=0 material=0
//          product=1 htype=0 hage=1 direction=0 ks=105 variation=135 a=1234 p=2345 r=25000
//          [count=N]             (one line; count overrides the number of entries)
//   entry r=25000 a=1234 p=2345 [mark=1]   an entry of the last record (up to 15)
//   repeat N                     N more copies of the last record
//   erased                       a record of 0xFF bytes
//   pad N                        N trailing bytes after the records

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace diskview::sample {

struct Entry {
    std::uint32_t a = 0, p = 0, r = 0;
    std::uint8_t mark = 0;
};

struct Record {
    std::uint32_t year = 2019, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    std::uint32_t dependency = 0, material = 0, product = 0, hardeningType = 0, hardeningAge = 0;
    std::uint32_t direction = 0, ksX100 = 100, variation = 0;
    std::uint32_t aMean = 0, pMean = 0, rMean = 0;
    std::optional<std::uint32_t> entryCount; // default: entries.size()
    std::vector<Entry> entries;
    bool erased = false;
};

struct Archive {
    std::uint32_t headerMode = 1;
    std::vector<Record> records;
    std::size_t trailingBytes = 0;
};

QByteArray Build(const Archive& archive);

// Parses a description; on a fault returns nothing and sets `error` to "line N: what".
std::optional<Archive> Parse(const QString& description, QString* error);

} // namespace diskview::sample
