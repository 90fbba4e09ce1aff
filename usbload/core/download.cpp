#include "usbload/core/download.h"

#include "usbload/core/protocol.h"
#include "usbload/link/hidtransport.h"

#include <algorithm>
#include <memory>

namespace usbload {

namespace {

const QString kReadingVersion = QStringLiteral("Читаю версию протокола");
const QString kReadingSize = QStringLiteral("Читаю размер архива");
const QString kReadOk = QStringLiteral("Считано успешно");
const QString kVersionMismatch = QStringLiteral("Не соответствует версия протокола");
const QString kVersionFailed = QStringLiteral("Ошибка чтения версии протокола");
const QString kSizeFailed = QStringLiteral("Ошибка чтения размера архива");
const QString kConnected = QStringLiteral("Прибор подключен");
const QString kPleaseWait = QStringLiteral("Прием данных! Подождите!!!");
const QString kNoRecords = QStringLiteral("Записей нет");
const QString kTooManyRecords = QStringLiteral("Слишком много записей");
const QString kReadingArchive = QStringLiteral("Читаю архив:");
const QString kCellDamagedText = QStringLiteral("Ошибка целостности ячейки ");
const QString kCellFailed = QStringLiteral("Ошибка чтения ячейки");
const QString kDone = QStringLiteral("Готово");
const QString kArchiveAccepted = QStringLiteral("Архив успешно принят");

// ReadArchiveSize with the count label; none after a failure, reported.
std::optional<std::uint16_t> readSize(HidTransport& link, LinkReporter& reporter,
                                      DownloadView& view) {
    const std::optional<std::uint16_t> count = ReadArchiveSize(link);
    if (!count) {
        reporter.reportFailure(kSizeFailed);
        return std::nullopt;
    }
    view.setSizeText(ArchiveSizeText(*count));
    return count;
}

} // namespace

QString ProtocolVersionText(ProtocolVersion version) {
    return QStringLiteral("Версия протокола:%1.%2").arg(version.major).arg(version.minor);
}

QString ArchiveSizeText(std::uint16_t count) {
    return QStringLiteral("Размер архива: %1").arg(count);
}

bool IdentifyInstrument(HidTransport& link, LinkReporter& reporter, DownloadView& view,
                        ProtocolVersion& version) {
    reporter.setStatus(kReadingVersion);
    const std::optional<ProtocolVersion> read = ReadProtocolVersion(link);
    if (read) {
        version = *read;
        view.setVersionText(ProtocolVersionText(version));
        if (!ProtocolAccepted(version))
            reporter.showMessage(kVersionMismatch);
    }
    if (!read || !ProtocolAccepted(version)) {
        reporter.reportFailure(kVersionFailed);
        return false;
    }
    reporter.setStatus(kReadOk);
    reporter.setStatus(kReadingSize);
    if (!readSize(link, reporter, view))
        return false;
    reporter.setStatus(kReadOk);
    view.setInstrumentType(kInstrumentType.toString());
    view.setState(kConnected);
    return true;
}

bool DownloadArchive(HidTransport& link, LinkReporter& reporter, DownloadView& view,
                     ProtocolVersion version) {
    const ProtocolLayout* layout = ProtocolLayoutOf(version.major);
    if (!layout) {
        const QString unreadable = UnreadableProtocolText(version.major, version.minor);
        view.setState(unreadable);
        reporter.reportFailure(unreadable);
        return false;
    }
    view.setState(kPleaseWait);
    reporter.setStatus(kReadingSize);
    const std::optional<std::uint16_t> reported = readSize(link, reporter, view);
    if (!reported)
        return false;
    if (*reported == 0)
        reporter.reportFailure(kNoRecords);
    if (*reported > kArchiveSlots)
        reporter.reportFailure(kTooManyRecords);
    const auto count = static_cast<std::uint16_t>(std::min<std::size_t>(*reported, kArchiveSlots));

    // Some 54 kB, kept on the heap while the cells are read.
    auto archive = std::make_unique<Archive>();
    archive->ProtocolMajor = version.major;
    archive->ProtocolMinor = version.minor;
    archive->RecordCount = count;

    reporter.setStatus(kReadingArchive);
    view.setProgress(0);
    view.setProgressMaximum(count);
    for (std::uint16_t i = 0; i < count; ++i) {
        view.setProgress(i + 1);
        const CellOutcome outcome =
            ReadCell(link, i, std::span(archive->Records[i]).first(layout->recordSize));
        if (outcome == CellOutcome::Read)
            continue;
        const QString number = QString::number(i + 1);
        if (outcome == CellOutcome::Damaged)
            reporter.showMessage(kCellDamagedText + number);
        reporter.reportFailure(kCellFailed + number);
        return false;
    }
    archive->ArchiveDownloaded = true;
    view.acceptArchive(*archive);
    reporter.setStatus(kDone);
    view.setState(kArchiveAccepted);
    return true;
}

} // namespace usbload
