#include "usbload/session/headlessdownload.h"

#include "usbload/core/archivecommands.h"
#include "usbload/core/download.h"
#include "usbload/link/hidtransport.h"
#include "usbload/session/downloadsequence.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace usbload {

namespace {

void printLine(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

// The sequence without a window: its boxes, status texts and the dialog's values, one line each on
// stderr; a text shown in several places at once (a failure goes to the box, then to the status
// panel) is printed once. Nobody answers: the download starts when the instrument was identified,
// is not tried again, and the archive is kept in `outPath`, which is checked before the instrument
// is asked for anything.
class StderrFrontEnd final : public DownloadFrontEnd, public ArchiveReporter {
public:
    explicit StderrFrontEnd(const QString& outPath) : outPath_(outPath) {}

    void showMessage(const QString& text) override { print(text); }
    void setStatus(const QString& text) override { print(text); }

    void setInstrumentType(const QString& text) override { print(text); }
    void setVersionText(const QString& text) override { print(text); }
    void setSizeText(const QString& text) override { print(text); }
    void setState(const QString& text) override { print(text); }
    void setProgressMaximum(int) override {}
    void setProgress(int) override {}
    void acceptArchive(Archive) override {}

    // A file that is there, or a name that cannot be written, is found out before the instrument
    // is asked for anything.
    bool prepare() override {
        QString refused = ExistingArchiveRefusal(outPath_);
        if (refused.isEmpty())
            refused = ArchiveFileWriteError(outPath_).value_or(QString());
        if (refused.isEmpty())
            return true;
        print(refused);
        return false;
    }
    bool startDownload(Identification identified) override {
        return identified == Identification::Ready;
    }
    bool startAgain(const DownloadEnd&) override { return false; }
    // The download took its time: a file made meanwhile is not replaced either; the archive is
    // then kept beside it.
    bool keep(const Archive& archive) override {
        return SaveArchiveFile(archive, outPath_, *this, platform::files::Place::OnlyIfFree);
    }

    void fillTable() override {}

private:
    void print(const QString& text) {
        if (text != lastLine_)
            printLine(text);
        lastLine_ = text;
    }

    const QString outPath_;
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
    StderrFrontEnd front(outPath);
    HidTransport link(front);
    switch (RunDownloadSequence(link, front)) {
    case SequenceEnd::Kept:
        return kDownloadWritten;
    case SequenceEnd::KeptIncomplete:
        return kDownloadIncomplete;
    case SequenceEnd::NotKept:
        break;
    }
    return kDownloadFailed;
}

} // namespace usbload
