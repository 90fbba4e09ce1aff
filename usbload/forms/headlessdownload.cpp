/*
 * Runs a download with no window. A StderrReporter stands in for the main window's boxes and
 * status panel, for the download view and for the archive command reporter; it prints their texts
 * to stderr and keeps the archive it receives. RunDownload connects the HID link, identifies the
 * instrument, downloads, checks that the downloaded major has a cell layout and then saves. Every
 * failure gives status 1.
 */
#include "usbload/forms/headlessdownload.h"

#include "usbload/core/archivecommands.h"
#include "usbload/link/download.h"
#include "usbload/link/hidtransport.h"
#include "usbload/link/linkreporter.h"

#include <cstdio>
#include <memory>

namespace usbload {

namespace {

void printLine(const QString& text) {
    // The text is converted to the local 8-bit encoding and flushed at once, so each line appears
    // while the work goes on.
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

// Boxes, status texts and the dialog's values, one line each on stderr. A failure goes to the
// box and then to the status panel: its text is printed once.
class StderrReporter final : public LinkReporter, public DownloadView, public ArchiveReporter {
public:
    // Empty until acceptArchive stores the received archive.
    std::unique_ptr<Archive> downloaded;

    void showMessage(const QString& text) override {
        printLine(text);
        // Remembered so that a status text repeating this message is not printed a second time.
        lastMessage_ = text;
    }
    void setStatus(const QString& text) override {
        // For example, showMessage("X") then setStatus("X") prints X once, but a second
        // setStatus("X") prints it again, because the memory was cleared.
        if (text != lastMessage_)
            printLine(text);
        lastMessage_.clear();
    }

    void setInstrumentType(const QString& text) override { printValue(text); }
    void setVersionText(const QString& text) override { printValue(text); }
    void setSizeText(const QString& text) override { printValue(text); }
    void setState(const QString& text) override { printValue(text); }
    void setProgressMaximum(int) override {}
    void setProgress(int) override {}
    void acceptArchive(Archive archive) override {
        downloaded = std::make_unique<Archive>(std::move(archive));
    }

    void fillTable() override {}

private:
    void printValue(const QString& text) {
        printLine(text);
        // Any other printed value ends the pairing of a message with its status text.
        lastMessage_.clear();
    }

    QString lastMessage_;
};

} // namespace

int RunDownload(const QString& outPath) {
    StderrReporter reporter;
    HidTransport link(reporter);
    ProtocolVersion version;
    // The calls run in order: there is no identification without a connection and no download
    // without the identified version.
    if (!link.ConnectDevice() || !IdentifyInstrument(link, reporter, reporter, version) ||
        !DownloadArchive(link, reporter, reporter, version))
        return 1;
    // A major without a cell layout can be downloaded but not stored, so it returns 1 before any
    // file is written.
    if (!CellLayoutOf(reporter.downloaded->ProtocolMajor)) {
        // The archive file holds records of majors 1 and 2 only.
        printLine(QStringLiteral("Файл не записан: записи версии протокола %1.%2 не хранятся")
                      .arg(version.major)
                      .arg(version.minor));
        return 1;
    }
    return SaveArchiveFile(*reporter.downloaded, outPath, reporter) ? 0 : 1;
}

} // namespace usbload
