/*
 * Runs one download from start to end on the caller's thread: prepare, connect, identify,
 * download, start again as long as the front end asks for it, then keep. KeepingView forwards the
 * download's labels and progress to the front end and holds a copy of the archive given to
 * acceptArchive, which is what keep() later receives.
 */
#include "usbload/session/downloadsequence.h"

#include "usbload/link/hidtransport.h"

#include <memory>

namespace usbload {

namespace {

// The front end as a download's view, keeping the completed archive for keep().
class KeepingView final : public DownloadView {
public:
    explicit KeepingView(DownloadFrontEnd& front) : front_(front) {}

    std::unique_ptr<Archive> archive;

    void setInstrumentType(const QString& text) override { front_.setInstrumentType(text); }
    void setVersionText(const QString& text) override { front_.setVersionText(text); }
    void setSizeText(const QString& text) override { front_.setSizeText(text); }
    void setState(const QString& text) override { front_.setState(text); }
    void setProgressMaximum(int maximum) override { front_.setProgressMaximum(maximum); }
    void setProgress(int position) override { front_.setProgress(position); }
    void acceptArchive(Archive downloaded) override {
        // Copied before the move: the front end takes the original, and this copy is the one
        // keep() is given.
        archive = std::make_unique<Archive>(downloaded);
        front_.acceptArchive(std::move(downloaded));
    }
    bool stopping() const override { return front_.stopping(); }

private:
    DownloadFrontEnd& front_;
};

// The download started again after the link was lost (the instrument pulled out): the
// instrument is searched for anew and, being perhaps another one, identified before the download.
DownloadEnd downloadAfterSearch(HidTransport& link, DownloadFrontEnd& front, KeepingView& view,
                                ProtocolVersion& version) {
    if (!link.ConnectDevice())
        return {false, link.lastFailure(), true};
    const Identification identified = IdentifyInstrument(link, front, front, version);
    if (identified != Identification::Ready)
        return {false, IdentificationFailureText(identified),
                identified != Identification::VersionRefused};
    return DownloadArchive(link, front, view, version);
}

} // namespace

SequenceEnd RunDownloadSequence(HidTransport& link, DownloadFrontEnd& front) {
    if (!front.prepare() || !link.ConnectDevice())
        return SequenceEnd::NotKept;
    front.instrumentOpened();
    ProtocolVersion version;
    // The identification's outcome is not checked here; the front end decides from it whether to
    // download.
    if (!front.startDownload(IdentifyInstrument(link, front, front, version)))
        return SequenceEnd::NotKept;
    KeepingView view(front);
    DownloadEnd end = DownloadArchive(link, front, view, version);
    while (!end.completed) {
        if (!front.startAgain(end))
            return SequenceEnd::NotKept;
        // A closed link means a transaction failed and the handle was dropped, so the instrument
        // is searched for and identified anew.
        end = link.isOpen() ? DownloadArchive(link, front, view, version)
                            : downloadAfterSearch(link, front, view, version);
    }
    if (!front.keep(*view.archive))
        return SequenceEnd::NotKept;
    return end.incomplete ? SequenceEnd::KeptIncomplete : SequenceEnd::Kept;
}

} // namespace usbload
