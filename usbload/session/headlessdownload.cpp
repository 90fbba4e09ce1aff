#include "usbload/session/headlessdownload.h"

#include "usbload/core/archivecommands.h"
#include "usbload/core/download.h"
#include "usbload/link/hidtransport.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <memory>
#include <optional>

namespace usbload {

namespace {

void printLine(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

// Boxes, status texts and the dialog's values, one line each on stderr. A text shown in several
// places at once (a failure goes to the box, then to the status panel) is printed once.
class StderrReporter final : public LinkReporter, public DownloadView, public ArchiveReporter {
public:
    std::unique_ptr<Archive> downloaded;

    void showMessage(const QString& text) override { print(text); }
    void setStatus(const QString& text) override { print(text); }

    void setInstrumentType(const QString& text) override { print(text); }
    void setVersionText(const QString& text) override { print(text); }
    void setSizeText(const QString& text) override { print(text); }
    void setState(const QString& text) override { print(text); }
    void setProgressMaximum(int) override {}
    void setProgress(int) override {}
    void acceptArchive(Archive archive) override {
        downloaded = std::make_unique<Archive>(std::move(archive));
    }

    void fillTable() override {}

private:
    void print(const QString& text) {
        if (text != lastLine_)
            printLine(text);
        lastLine_ = text;
    }

    QString lastLine_;
};

} // namespace

QString ExistingArchiveRefusal(const QString& outPath) {
    if (!QFileInfo::exists(outPath) && !QFileInfo(outPath).isSymLink())
        return {};
    return QStringLiteral("Файл %1 уже существует: архив не записан поверх него.")
        .arg(QDir::toNativeSeparators(outPath));
}

int RunDownload(const QString& outPath) {
    // A file that is there or cannot be written is found out before the instrument is asked for
    // anything.
    const auto refusal = [&outPath]() -> std::optional<QString> {
        if (const QString existing = ExistingArchiveRefusal(outPath); !existing.isEmpty())
            return existing;
        return ArchiveFileWriteError(outPath);
    };
    if (const std::optional<QString> refused = refusal()) {
        printLine(*refused);
        return kDownloadFailed;
    }
    StderrReporter reporter;
    HidTransport link(reporter);
    ProtocolVersion version;
    if (!link.ConnectDevice() ||
        IdentifyInstrument(link, reporter, reporter, version) != Identification::Ready)
        return kDownloadFailed;
    const DownloadEnd end = DownloadArchive(link, reporter, reporter, version);
    if (!end.completed)
        return kDownloadFailed;
    // The download took its time: a file made meanwhile is not replaced either; the archive is
    // then kept beside it.
    if (!SaveArchiveFile(*reporter.downloaded, outPath, reporter,
                         platform::files::Place::OnlyIfFree))
        return kDownloadFailed;
    return end.incomplete ? kDownloadIncomplete : kDownloadWritten;
}

} // namespace usbload
