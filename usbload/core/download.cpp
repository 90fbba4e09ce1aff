/*
 * Runs the download dialog's two steps over a HidTransport. IdentifyInstrument reads the protocol
 * version, then the record count. DownloadArchive reads the count again and then each cell into a
 * heap Archive of its own. Labels and progress go to a DownloadView, and status and boxes to a
 * LinkReporter. Only a download that reaches its end hands its archive to the view; a stop, a
 * failed count or a failed cell returns early.
 */
#include "usbload/core/download.h"

#include "usbload/core/protocol.h"
#include "usbload/link/hidtransport.h"

#include <QStringList>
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
const QString kCellFailed = QStringLiteral("Ошибка чтения ячейки");
const QString kDone = QStringLiteral("Готово");
const QString kArchiveAccepted = QStringLiteral("Архив успешно принят");
const QString kArchiveIncomplete = QStringLiteral("Архив принят не полностью");

// "1000" or "1000–1203".
QString rangeText(int first, int last) {
    return first == last ? QString::number(first)
                         : QString::number(first) + QChar(0x2013) + QString::number(last);
}

// Ascending numbers as runs: {3, 5, 6, 7} gives "3, 5–7".
QString numbersText(const std::vector<int>& numbers) {
    QStringList runs;
    // Each pass extends j over consecutive numbers: {3, 5, 6, 7} makes runs 3..3 and 5..7, then
    // joined with commas.
    for (std::size_t i = 0; i < numbers.size();) {
        std::size_t j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1)
            ++j;
        runs << rangeText(numbers[i], numbers[j]);
        i = j + 1;
    }
    return runs.join(QStringLiteral(", "));
}

// Cell `index` into `record`; a cell the instrument marks damaged is asked for once more.
CellOutcome readCellTwice(HidTransport& link, std::uint16_t index, std::span<std::uint8_t> record) {
    const CellOutcome outcome = ReadCell(link, index, record);
    // A second Damaged is returned as is; DownloadArchive then skips the cell.
    return outcome == CellOutcome::Damaged ? ReadCell(link, index, record) : outcome;
}

// ReadArchiveSize with the count label; none after a failure, reported.
std::optional<std::uint16_t> readSize(HidTransport& link, LinkReporter& reporter,
                                      DownloadView& view) {
    const std::optional<std::uint16_t> count = ReadArchiveSize(link);
    if (!count) {
        // The failure is reported here, so callers only set their own state label.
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

QString IncompleteDownloadText(int reported, int read, const std::vector<int>& skipped) {
    // Accepted measurements are the cells asked for minus those skipped. With reported 1200, read
    // 999 and skipped {5, 6}, this gives 997 of 1200 with 5–6 named as skipped. It then says
    // measurements 1–999 were read and 1000–1200 were left on the instrument.
    QString text = kArchiveIncomplete + QStringLiteral(": принято измерений %1 из %2.")
                                            .arg(read - static_cast<int>(skipped.size()))
                                            .arg(reported);
    if (!skipped.empty())
        text += QStringLiteral("\nПропущены ячейки с ошибкой целостности: %1.")
                    .arg(numbersText(skipped));
    if (read < reported)
        text += QStringLiteral("\nСчитаны измерения %1; измерения %2 остались в приборе: архив "
                               "вмещает не более %3.")
                    .arg(rangeText(1, read), rangeText(read + 1, reported))
                    .arg(kArchiveSlots);
    return text;
}

QString IdentificationFailureText(Identification identified) {
    return identified == Identification::VersionRefused ? kVersionFailed : kSizeFailed;
}

Identification IdentifyInstrument(HidTransport& link, LinkReporter& reporter, DownloadView& view,
                                  ProtocolVersion& version) {
    reporter.setStatus(kReadingVersion);
    const std::optional<ProtocolVersion> read = ReadProtocolVersion(link);
    if (read) {
        // The version is stored even when it is refused, so the caller keeps the numbers the
        // instrument sent.
        version = *read;
        view.setVersionText(ProtocolVersionText(version));
        if (!ProtocolAccepted(version))
            reporter.showMessage(kVersionMismatch);
    }
    // A version that was read but rejected has already had its own box; both cases then report the
    // read-version failure.
    if (!read || !ProtocolAccepted(version)) {
        view.setState(read ? kVersionMismatch : kVersionFailed);
        reporter.reportFailure(kVersionFailed);
        return Identification::VersionRefused;
    }
    reporter.setStatus(kReadOk);
    reporter.setStatus(kReadingSize);
    if (!readSize(link, reporter, view)) {
        view.setState(kSizeFailed);
        return Identification::SizeFailed;
    }
    reporter.setStatus(kReadOk);
    view.setInstrumentType(kInstrumentType.toString());
    view.setState(kConnected);
    return Identification::Ready;
}

DownloadEnd DownloadArchive(HidTransport& link, LinkReporter& reporter, DownloadView& view,
                            ProtocolVersion version) {
    const ProtocolLayout* layout = ProtocolLayoutOf(version.major);
    // A version the identification accepted can still have no record layout. Retrying cannot
    // change that, so canRetry is false.
    if (!layout) {
        const QString unreadable = UnreadableProtocolText(version.major, version.minor);
        view.setState(unreadable);
        reporter.reportFailure(unreadable);
        return {false, unreadable, false};
    }
    view.setState(kPleaseWait);
    reporter.setStatus(kReadingSize);
    const std::optional<std::uint16_t> reported = readSize(link, reporter, view);
    // A failed count has been reported by readSize and may succeed on a second attempt.
    if (!reported)
        return {false, kSizeFailed, true};
    // Zero records is reported but does not end the download. The loop below is empty, and an
    // archive of no records is handed over as whole, since count equals reported.
    if (*reported == 0)
        reporter.reportFailure(kNoRecords);
    if (*reported > kArchiveSlots)
        reporter.reportFailure(kTooManyRecords);
    // Above the slots only the first 999 cells are read, and the shortfall makes the download
    // incomplete.
    const auto count = static_cast<std::uint16_t>(std::min<std::size_t>(*reported, kArchiveSlots));

    // Some 54 kB, kept on the heap while the cells are read.
    auto archive = std::make_unique<Archive>();
    archive->ProtocolMajor = version.major;
    archive->ProtocolMinor = version.minor;

    reporter.setStatus(kReadingArchive);
    view.setProgress(0);
    view.setProgressMaximum(count);
    std::vector<int> skipped; // cell numbers, from 1
    for (std::uint16_t i = 0; i < count; ++i) {
        // A stop returns before acceptArchive and reports nothing, so the caller's archive stays
        // as it was.
        if (view.stopping())
            return {false, {}, false};
        view.setProgress(i + 1);
        // Each cell is read into the next free slot, not slot i. A damaged cell's bytes are
        // overwritten by the next read, so records stay packed, and CellNumbers keeps each
        // record's cell number from 1.
        std::span<std::uint8_t> slot =
            std::span(archive->Records[archive->RecordCount]).first(layout->recordSize);
        const CellOutcome outcome = readCellTwice(link, i, slot);
        if (outcome == CellOutcome::Read) {
            archive->CellNumbers.push_back(static_cast<std::uint16_t>(i + 1));
            ++archive->RecordCount;
        } else if (outcome == CellOutcome::Damaged) {
            skipped.push_back(i + 1);
        } else {
            // Any other outcome ends the download with the failing cell's number, and a retry may
            // succeed.
            const QString failed = kCellFailed + QString::number(i + 1);
            reporter.reportFailure(failed);
            return {false, failed, true};
        }
    }
    // The flag is set before acceptArchive receives its copy, so the handed-over archive carries
    // it.
    archive->ArchiveDownloaded = true;
    view.acceptArchive(*archive);
    // Whole only when no cell was skipped and the count was not capped.
    const bool whole = skipped.empty() && count == *reported;
    if (whole) {
        reporter.setStatus(kDone);
        view.setState(kArchiveAccepted);
    } else {
        reporter.setStatus(kArchiveIncomplete);
        view.setState(kArchiveIncomplete);
        reporter.showMessage(IncompleteDownloadText(*reported, count, skipped));
    }
    // Completed, with no failure and no retry; incomplete when cells were skipped or records were
    // left behind.
    return {true, {}, false, !whole};
}

} // namespace usbload
