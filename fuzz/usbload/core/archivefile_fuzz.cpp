// The archive file loader of usbload over any bytes. An accepted file must decode to records
// whose texts can all be looked up and must write back to exactly its own bytes; a refused one
// must leave the archive exactly as it was.
#include "usbload/core/archivefile.h"
#include "usbload/core/codetables.h"

#include <cstdlib>

using namespace usbload;

namespace {

Archive earlierArchive() {
    Archive archive;
    archive.ProtocolMajor = 1;
    archive.ProtocolMinor = 4;
    archive.RecordCount = 2;
    archive.Records[0].fill(0x5A);
    archive.Records[1].fill(0xA5);
    archive.ArchiveDownloaded = true;
    return archive;
}

void lookUpTexts(const Archive& archive) {
    for (std::size_t i = 0; i < archive.RecordCount; ++i) {
        const std::optional<MeasurementRecord> record = archive.record(i);
        if (!record)
            std::abort();
        volatile qsizetype sink = DirectionText(archive.ProtocolMajor, record->Direction()).size() +
                                  ProductText(record->Product()).size() +
                                  DependencyText(record->Dependency()).size();
        if (record->hasMajor2Fields())
            sink = sink + HardeningText(*record->Hardening()).size() +
                   HardeningTimeText(*record->Hardening()).size() +
                   MaterialText(*record->Material()).size() +
                   ClassText(*record->ConcreteClass()).size();
        for (const Impact& impact : record->Impacts())
            sink = sink + impact.tenths();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Archive before = earlierArchive();
    const std::span<const std::uint8_t> file(data, size);
    Archive archive = before;
    if (LoadArchiveBytes(file, archive) != ArchiveFileStatus::Loaded) {
        if (!(archive == before))
            std::abort();
        return 0;
    }
    lookUpTexts(archive);
    const std::optional<std::vector<std::uint8_t>> written = ArchiveFileBytes(archive);
    if (!written || !std::equal(written->begin(), written->end(), file.begin(), file.end()))
        std::abort();
    return 0;
}
