// The archive file loader of usbload ("Открыть": LoadArchiveFile) over any bytes in a real file,
// taken once as they are and once as the body of a file with its CRC appended (so that mutations
// reach the checks behind the CRC). An accepted file must decode to records whose texts can all be
// looked up and must write back to exactly its own bytes; a refused one must leave the archive
// exactly as it was, and a file longer than any archive is always refused.
#include "usbload/core/archivecommands.h"
#include "usbload/core/archivefile.h"
#include "usbload/core/codetables.h"
#include "usbload/link/crc.h"

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <unistd.h>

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

class SilentReporter : public ArchiveReporter {
public:
    void showMessage(const QString&) override {}
    void setStatus(const QString&) override {}
    void fillTable() override {}
};

void load(std::span<const std::uint8_t> file) {
    static const QString path =
        QDir::temp().filePath(QStringLiteral("usbload-archive-fuzz-%1.db").arg(::getpid()));
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(reinterpret_cast<const char*>(file.data()),
                      static_cast<qint64>(file.size())) != static_cast<qint64>(file.size()))
            return;
    }
    static const Archive before = earlierArchive();
    Archive archive = before;
    SilentReporter reporter;
    const bool loaded = LoadArchiveFile(archive, path, reporter);
    QFile::remove(path);
    if (!loaded) {
        if (!(archive == before))
            std::abort();
        return;
    }
    if (file.size() > archivefile::kLargestSize)
        std::abort();
    lookUpTexts(archive);
    const std::optional<std::vector<std::uint8_t>> written = ArchiveFileBytes(archive);
    if (!written || !std::equal(written->begin(), written->end(), file.begin(), file.end()))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    load(bytes);
    std::vector<std::uint8_t> withCrc(bytes.begin(), bytes.end());
    const std::uint16_t crc = CrcBlock(kCrcStart, bytes);
    withCrc.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    withCrc.push_back(static_cast<std::uint8_t>(crc >> 8));
    load(withCrc);
    return 0;
}
