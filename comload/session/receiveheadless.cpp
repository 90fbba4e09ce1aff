/*
 * Runs a ReceiveSession without a window and reports it on stderr. StderrView turns each of the
 * session's view calls into printed lines. ReceiveImage spins a local QEventLoop until the session
 * calls Finish. An idle timer, restarted by ChunkArrived and Asked, cancels the session when
 * nothing arrives within the limit; Cancel ends in Finish(false), which quits the loop. RunReceive
 * checks that the target path is writable, then downloads, then writes the image, and returns 0 or
 * 1.
 */
#include "comload/session/receiveheadless.h"

#include "comload/core/imageorigin.h"
#include "comload/session/receivesession.h"

#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace comload {

namespace {

void PrintLine(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

const QString kSectionTitles[kSectionCount] = {QStringLiteral("Архив базовых"),
                                               QStringLiteral("Архив индивидуальных"),
                                               QStringLiteral("СКО индивидуальных зависимостей")};

// The dialog's texts as lines: each value once, progress in steps of 10.
class StderrView final : public ReceiveView {
public:
    void ShowStatus(const QString& text) override { PrintLine(text); }
    void ShowSearch(const QString& text) override {
        if (!text.isEmpty())
            PrintLine(text);
    }
    void ShowProgress(int bar, int position) override {
        // Rounds down to whole tens, so positions 50 to 59 all give 50 and print one line.
        // position > 0 skips the zero resets that Start and each port probe send; position 5 still
        // prints "0%" once, since shown_ starts at -1.
        const int step = position / 10 * 10;
        if (step != shown_[bar] && position > 0) {
            shown_[bar] = step;
            PrintLine(QStringLiteral("%1: %2%").arg(kSectionTitles[bar]).arg(step));
        }
    }
    void ShowBars(int) override {} // only the sections that arrive are printed
    void ShowInstrument(const QString& type, const QString& version) override {
        // Start calls this with empty strings to clear the dialog; those calls print nothing.
        if (version.isEmpty())
            return;
        PrintLine(QStringLiteral("Тип прибора: ") + type);
        PrintLine(QStringLiteral("Версия ПО: ") + version);
    }
    // Kept rather than printed, because the count changes with every chunk; it is printed once, on
    // success, in Finish.
    void ShowCount(const QString& text) override { count_ = text; }
    void ShowError(const QString& text, const QString&) override { PrintLine(text); }
    // finished is set before the loop quits, so ReceiveImage can tell that Finish already ran
    // before exec was reached.
    void Finish(bool ok) override {
        if (ok)
            PrintLine(QStringLiteral("Количество записей: ") + count_);
        result = ok;
        finished = true;
        loop.quit();
    }

    QEventLoop loop;
    bool result = false;
    bool finished = false;

private:
    int shown_[kSectionCount] = {-1, -1, -1};
    QString count_;
};

} // namespace

bool ReceiveImage(const QString& port, InstrumentImage& image, int idleLimitMs) {
    StderrView view;
    ReceiveSession session(view);
    session.SetFixedPort(port);
    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(idleLimitMs);
    // The limit counts from the last character, or from the last question asked.
    QObject::connect(&session, &ReceiveSession::ChunkArrived, &idle, qOverload<>(&QTimer::start));
    QObject::connect(&session, &ReceiveSession::Asked, &idle, qOverload<>(&QTimer::start));
    // The session is the context object, so this handler is dropped when the session is destroyed.
    // The limit is shown in whole seconds, rounded up: 10000 ms gives 10, 1500 ms gives 2.
    QObject::connect(&idle, &QTimer::timeout, &session, [&] {
        PrintLine(QStringLiteral("Прибор не отвечает: за %1 с не принято ни одного символа. "
                                 "Данные не приняты.")
                      .arg((idleLimitMs + 999) / 1000));
        session.Cancel();
    });
    // Started before Start, so a port that stays silent from the very first moment also runs into
    // the limit.
    idle.start();
    session.Start();
    // The end may already have come while "V" was being sent.
    if (!view.finished)
        view.loop.exec();
    idle.stop();
    // The image is copied out only on a completed download; on failure the caller's image is left
    // as it was.
    if (view.result)
        image = session.image();
    return view.result;
}

int RunReceive(const QString& imagePath, const QString& port, int idleLimitMs) {
    // Checked before anybody waits for the instrument.
    if (const QString refused = checkReceivedImageWritable(imagePath); !refused.isEmpty()) {
        PrintLine(refused);
        return 1;
    }
    auto image = std::make_unique<InstrumentImage>();
    if (!ReceiveImage(port, *image, idleLimitMs))
        return 1;
    if (const QString failed = writeReceivedImage(imagePath, *image); !failed.isEmpty()) {
        PrintLine(failed);
        return 1;
    }
    return 0;
}

} // namespace comload
