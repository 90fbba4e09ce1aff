#include "usbload/session/headlessdownload.h"

#include "usbload/core/archivecommands.h"
#include "usbload/core/download.h"
#include "usbload/link/hidtransport.h"

#include <cstdio>
#include <memory>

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

int RunDownload(const QString& outPath) {
    // A file that cannot be written is found out before the instrument is asked for anything.
    if (const std::optional<QString> error = ArchiveFileWriteError(outPath)) {
        printLine(*error);
        return 1;
    }
    StderrReporter reporter;
    HidTransport link(reporter);
    ProtocolVersion version;
    if (!link.ConnectDevice() ||
        IdentifyInstrument(link, reporter, reporter, version) != Identification::Ready ||
        !DownloadArchive(link, reporter, reporter, version).completed)
        return 1;
    return SaveArchiveFile(*reporter.downloaded, outPath, reporter) ? 0 : 1;
}

} // namespace usbload
