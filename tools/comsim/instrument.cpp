/*
 * Runs a simulated instrument on the master side of a pseudo-terminal pair. Open creates the pair,
 * and Start creates the read notifier, write notifier and pace timer on the calling thread. From
 * then on, ReadCommands logs each incoming byte and hands it to Answer, which queues replies
 * through Queue. WriteSome drains the pending text when the master is writable or, if paced, on
 * each timer tick within a character budget. The fault flags decide what Answer queues and what
 * WriteSome does when the queue empties. InstrumentThread constructs, opens, starts and deletes an
 * Instrument on a QThread of its own.
 */
#include "tools/comsim/instrument.h"

#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace comsim {

namespace {

// Ties each Fault to its command-line name and help text; the three lookup functions below walk
// kFaultNames in its order.
struct FaultName {
    Fault fault;
    const char* name;
    const char* description;
};
constexpr FaultName kFaultNames[] = {
    {Fault::None, "none", "answers as the instrument does"},
    {Fault::Silent, "silent", "answers nothing at all"},
    {Fault::WrongCheck, "check", "identifies with check byte 0x11 instead of 0x10"},
    {Fault::BadGeneration, "generation", "identifies with generation code 6"},
    {Fault::ZMidStream, "restart",
     "breaks the first archive off with \"Z\" halfway; the next one is whole"},
    {Fault::HangUp, "hangup", "closes the port halfway through the archive"},
    {Fault::OddData, "odd", "sends one data character too many before \"P\""},
    {Fault::BadCharacter, "character", "sends a character outside \"0\"...\"?\" in the data"},
    {Fault::Overlong, "overlong", "sends an archive longer than comload's receive buffer"},
    {Fault::EarlierTail, "tail",
     "is quiet at first and loses the first \"V\": it sends the rest of an earlier archive "
     "(ending in \"P\", its first nine characters like an answer) instead, losing every command "
     "meanwhile; later \"V\"s are answered"},
    {Fault::TailThenSilent, "tail-silent", "as tail, then answers nothing"},
};

// In paced mode WriteSome runs every 10 ms and sends what the budget allows.
constexpr int kPaceTickMs = 10;
constexpr qsizetype kAnswerLength = 9;
// How long SendEarlierTail waits between the nine answer-like characters and the rest of the tail.
constexpr int kTailPauseMs = 50;

// The rest of an earlier archive, from a point where nine characters look like an answer to "V"
// (check byte 0x10, a generation digit 0 to 5, data characters): the first nine characters a
// program gets mislead it unless it sees that more follow. Data of an archive has such points
// often; it is looked for in the second half, which is sent from its start without one.
QByteArray EarlierArchiveRest(const QByteArray& data) {
    // Even, so the search starts on a character-pair boundary: 22 characters give (22 / 4) * 2 =
    // 10.
    const qsizetype half = (data.size() / 4) * 2;
    // Looks for "01" (check byte 0x10, low nibble first) followed by a digit 0 to 5, with nine
    // characters still left from that point.
    for (qsizetype at = half; at + kAnswerLength <= data.size(); ++at)
        if (data[at] == '0' && data[at + 1] == '1' && data[at + 2] >= '0' && data[at + 2] <= '5')
            return data.mid(at);
    return data.mid(half);
}

} // namespace

// Matches the table's names exactly; an unknown name gives nullopt.
std::optional<Fault> FaultFromName(const QString& name) {
    for (const FaultName& entry : kFaultNames)
        if (name == QLatin1String(entry.name))
            return entry.fault;
    return std::nullopt;
}

QStringList FaultNames() {
    QStringList names;
    for (const FaultName& entry : kFaultNames)
        names << QLatin1String(entry.name);
    return names;
}

QStringList FaultDescriptions() {
    QStringList lines;
    for (const FaultName& entry : kFaultNames)
        lines << QStringLiteral("%1: %2").arg(QLatin1String(entry.name),
                                              QLatin1String(entry.description));
    return lines;
}

Instrument::Instrument(InstrumentConfig config) : config_(std::move(config)) {
    // An empty configured image means one generated from the digit's generation code; a given
    // image is sent as it is.
    image_ = config_.image.isEmpty()
                 ? GenerateImage(static_cast<std::uint8_t>(config_.generationDigit - '0'),
                                 config_.counts, config_.version)
                 : config_.image;
    // Pads with zero bytes to at least 65536 bytes and always adds at least one: 100 bytes grow to
    // 65536, and 70000 grow to 70001.
    if (config_.fault == Fault::Overlong)
        image_.append(QByteArray(65536 - qMin<qsizetype>(image_.size(), 65535), '\0'));
}

Instrument::~Instrument() {
    // HangUp has already set master_ to -1, so it is not closed twice.
    if (master_ >= 0)
        ::close(master_);
    if (slave_ >= 0)
        ::close(slave_);
}

bool Instrument::Open(QString* error) {
    // Raw mode at 9600 baud in both directions, which openpty applies to the pair.
    termios raw{};
    cfmakeraw(&raw);
    cfsetispeed(&raw, B9600);
    cfsetospeed(&raw, B9600);
    if (::openpty(&master_, &slave_, nullptr, &raw, nullptr) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    // The slave stays open here: otherwise the master reports a hang-up whenever the program
    // closes its side.
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    // The slave's device name is the port path that the program opens.
    path_ = QString::fromLocal8Bit(::ttyname(slave_));
    return true;
}

void Instrument::Start() {
    // Created here so that they belong to the calling thread; InstrumentThread calls Start on its
    // own thread.
    readNotifier_ = new QSocketNotifier(master_, QSocketNotifier::Read, this);
    connect(readNotifier_, &QSocketNotifier::activated, this, &Instrument::ReadCommands);
    writeNotifier_ = new QSocketNotifier(master_, QSocketNotifier::Write, this);
    // Write readiness is watched only while text is pending: Queue enables it, and WriteSome
    // disables it once drained.
    writeNotifier_->setEnabled(false);
    connect(writeNotifier_, &QSocketNotifier::activated, this, &Instrument::WriteSome);
    // In paced mode this timer, not the write notifier, drives WriteSome.
    paceTimer_ = new QTimer(this);
    paceTimer_->setInterval(kPaceTickMs);
    connect(paceTimer_, &QTimer::timeout, this, &Instrument::WriteSome);
}

QByteArray Instrument::received() const {
    // Locked because InstrumentThread::received reads received_ from another thread while
    // ReadCommands appends to it.
    QMutexLocker lock(&mutex_);
    return received_;
}

void Instrument::SendEarlierTail() {
    // The tail is the rest of the encoded image from an answer-like point, closed by "P".
    const QByteArray tail = EarlierArchiveRest(EncodeBytes(image_)) + "P";
    // Set before anything is queued, so Answer drops every command until the whole tail has
    // drained.
    sendingTail_ = true;
    Queue(tail.left(kAnswerLength));
    // A pause where a program's read may end, right after nine characters that look like an
    // answer.
    QTimer::singleShot(kTailPauseMs, this, [this, rest = tail.mid(kAnswerLength)] {
        // Lets WriteSome clear sendingTail_ only when the queue empties after this rest, not after
        // the first nine characters.
        tailRestQueued_ = true;
        Queue(rest);
    });
}

void Instrument::ReadCommands() {
    char bytes[256];
    // The master is nonblocking, so a read with nothing available returns -1; zero or less is
    // ignored.
    const ssize_t count = ::read(master_, bytes, sizeof bytes);
    if (count <= 0)
        return;
    {
        QMutexLocker lock(&mutex_);
        // Logged before answering, so received() shows every byte, including those that Answer
        // drops.
        received_.append(bytes, count);
    }
    for (ssize_t i = 0; i < count; ++i)
        Answer(bytes[i]);
}

void Instrument::Answer(char command) {
    if (sendingTail_)
        return; // busy with that archive: the command is lost
    // After HangUp, master_ is -1 and nothing more is answered.
    if (config_.fault == Fault::Silent || master_ < 0 ||
        (config_.fault == Fault::TailThenSilent && tailSent_))
        return;
    switch (command) {
    case 'Z':
        Queue("Z");
        break;
    case 'V':
        // Still busy with an archive the program no longer waits for: this "V" goes unheard.
        if ((config_.fault == Fault::EarlierTail || config_.fault == Fault::TailThenSilent) &&
            !std::exchange(tailSent_, true)) {
            SendEarlierTail();
            break;
        }
        // An archive being sent is sent to its end, whoever listens; the answer follows it.
        if (pending_.isEmpty())
            Identify();
        else
            identifyWhenSent_ = true;
        break;
    case 'N': {
        QByteArray data = EncodeBytes(image_);
        // Even, so the cut never splits a byte's two characters: a 10-byte image gives 20
        // characters, cut at 10.
        const qsizetype half = (data.size() / 4) * 2;
        switch (config_.fault) {
        case Fault::ZMidStream:
            if (!streamBroken_) {
                streamBroken_ = true;
                // Only the first "N" breaks off; after that, streamBroken_ lets later ones through
                // as whole streams.
                Queue("S" + data.left(half) + "Z");
                return;
            }
            break;
        case Fault::HangUp:
            // No "P" follows: WriteSome closes the master once this half stream has drained.
            hangUpWhenSent_ = true;
            Queue("S" + data.left(half));
            return;
        case Fault::OddData:
            data.append('0');
            break;
        case Fault::BadCharacter:
            // Replaces the second character of a pair with "A", which lies outside '0' to '?'.
            data[half + 1] = 'A';
            break;
        default:
            break;
        }
        Queue("S" + data + "P");
        break;
    }
    default:
        break;
    }
}

void Instrument::Identify() {
    // These two faults alter only the check byte and the digit; the version always comes from the
    // configuration.
    const std::uint8_t check = config_.fault == Fault::WrongCheck ? 0x11 : 0x10;
    const char digit = config_.fault == Fault::BadGeneration ? '6' : config_.generationDigit;
    Queue(IdentificationAnswer(check, digit, config_.version));
}

void Instrument::Queue(const QByteArray& text) {
    // The pace clock restarts only when the queue was empty, so text added to a running burst
    // shares its budget.
    if (pending_.isEmpty()) {
        paceClock_.start();
        pacedSent_ = 0;
    }
    pending_ += text;
    if (config_.paced)
        paceTimer_->start();
    else
        writeNotifier_->setEnabled(true);
    // Sends what it can at once; the notifier or the timer sends the rest.
    WriteSome();
}

void Instrument::WriteSome() {
    if (master_ < 0)
        return;
    qsizetype allowed = pending_.size();
    if (config_.paced)
        allowed = qMin<qint64>(allowed,
                               paceClock_.elapsed() * kCharactersPerSecond / 1000 + 1 - pacedSent_);
    if (allowed > 0) {
        // A nonblocking write may take fewer characters than allowed; only what it took is
        // removed.
        const ssize_t written = ::write(master_, pending_.constData(), allowed);
        if (written > 0) {
            pending_.remove(0, written);
            pacedSent_ += written;
        }
    }
    if (pending_.isEmpty()) {
        // sendingTail_ ends only when the queue empties after the tail's rest was queued.
        if (tailRestQueued_)
            sendingTail_ = false;
        // Null after HangUp, which has already released the notifiers.
        if (writeNotifier_)
            writeNotifier_->setEnabled(false);
        paceTimer_->stop();
        // A hang-up takes precedence, and a pending identification is then never sent.
        if (hangUpWhenSent_)
            HangUp();
        else if (std::exchange(identifyWhenSent_, false))
            Identify();
    }
}

void Instrument::HangUp() {
    hangUpWhenSent_ = false;
    // Called from a notifier's own signal: let them go afterwards.
    readNotifier_->setEnabled(false);
    writeNotifier_->setEnabled(false);
    readNotifier_->deleteLater();
    writeNotifier_->deleteLater();
    readNotifier_ = writeNotifier_ = nullptr;
    paceTimer_->stop();
    ::close(master_);
    // With -1, Answer and WriteSome return at once and the destructor skips this descriptor; the
    // slave stays open.
    master_ = -1;
}

InstrumentThread::InstrumentThread(InstrumentConfig config)
    : instrument_(new Instrument(std::move(config))) {
    // Opened on the constructing thread before the move; Start creates the notifiers later.
    opened_ = instrument_->Open();
    instrument_->moveToThread(&thread_);
    thread_.start();
    // Start runs on the new thread, so the notifiers and timer live there, and the blocking call
    // returns once they exist; after a failed Open, nothing is started.
    if (opened_)
        QMetaObject::invokeMethod(
            instrument_, [this] { instrument_->Start(); }, Qt::BlockingQueuedConnection);
}

InstrumentThread::~InstrumentThread() {
    // Deleted on its own thread, where its children live, while that thread's event loop still
    // runs; quit and wait then end the thread.
    QMetaObject::invokeMethod(
        instrument_, [this] { delete instrument_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

} // namespace comsim
