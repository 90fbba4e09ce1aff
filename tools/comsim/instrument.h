#pragma once
// A simulated ЗОРБЕЛ.01, .02 or .03 on a pseudo-terminal: the program opens portPath() as it would
// open a serial port. The instrument answers "Z" with "Z", "V" with its identification and "N"
// with the archive stream ("S", the image as character pairs, "P"), unpaced or at the 960
// characters per second of 9600 baud, and shows the faults of a real link on demand. Like the
// instrument, it sends an archive stream to its end even when the program has closed the port
// (a Cancel); a "V" that comes meanwhile is answered after the stream's "P".
//
// The instrument lives on the thread that starts it and writes without blocking that thread.
// InstrumentThread runs one on a thread of its own, so that a program that waits for an answer on
// its GUI thread (the port probe) still gets one.

#include "tools/comsim/image.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <array>
#include <cstdint>
#include <optional>

class QSocketNotifier;
class QTimer;

namespace comsim {

enum class Fault {
    None,
    Silent,        // answers nothing at all
    WrongCheck,    // identification check byte 0x11 instead of 0x10
    BadGeneration, // generation code 6
    ZMidStream,    // the first archive stream breaks off with "Z" halfway; the next one is whole
    HangUp,        // the pseudo-terminal is closed halfway through the archive stream
    OddData,       // one data character too many before "P"
    BadCharacter,  // a character outside "0" … "?" in the data
    Overlong,      // a stream longer than the program's receive buffer
    // Quiet at first; the first "V" is lost: the rest of an earlier archive comes, its first nine
    // characters like an answer, and commands meanwhile are lost too.
    EarlierTail,
    TailThenSilent, // as EarlierTail, then answers nothing
};

std::optional<Fault> FaultFromName(const QString& name);
QStringList FaultNames();
// "name: what it does" for each fault, for --help.
QStringList FaultDescriptions();

struct InstrumentConfig {
    char generationDigit = '3'; // "0" + generation code: 1 ЗОРБЕЛ.01, 5 ЗОРБЕЛ.02, 3 ЗОРБЕЛ.03
    Version version = kCurrentSoftware;
    SectionCounts counts{5, 3, 2};
    QByteArray image; // empty: a generated one of the generation and counts above
    bool paced = false;
    Fault fault = Fault::None;
};

class Instrument : public QObject {
    Q_OBJECT
public:
    static constexpr int kCharactersPerSecond = 960;

    explicit Instrument(InstrumentConfig config);
    ~Instrument() override;

    // Opens the pseudo-terminal pair (raw); false with a reason when the system has none free.
    bool Open(QString* error = nullptr);
    // Starts answering on the calling thread's event loop.
    void Start();
    QString portPath() const { return path_; }

    // Everything the program has sent so far.
    QByteArray received() const;
    // The image a whole archive stream carries.
    const QByteArray& image() const { return image_; }

private:
    void ReadCommands();
    void Answer(char command);
    void Identify();
    void SendEarlierTail();
    void Queue(const QByteArray& text);
    void WriteSome();
    void HangUp();

    InstrumentConfig config_;
    QByteArray image_;
    int master_ = -1;
    int slave_ = -1;
    QString path_;
    QSocketNotifier* readNotifier_ = nullptr;
    QSocketNotifier* writeNotifier_ = nullptr;
    QTimer* paceTimer_ = nullptr;
    QElapsedTimer paceClock_;
    qint64 pacedSent_ = 0;
    QByteArray pending_;
    bool hangUpWhenSent_ = false;
    bool identifyWhenSent_ = false;
    bool streamBroken_ = false;   // the one broken stream of ZMidStream was sent
    bool tailSent_ = false;       // the one earlier archive's rest of EarlierTail was sent
    bool sendingTail_ = false;    // … is being sent: commands are lost
    bool tailRestQueued_ = false; // … all of it is queued
    mutable QMutex mutex_;
    QByteArray received_;
};

// An instrument on a thread of its own, for the life of this object.
class InstrumentThread {
public:
    explicit InstrumentThread(InstrumentConfig config);
    ~InstrumentThread();
    Q_DISABLE_COPY(InstrumentThread)

    bool opened() const { return opened_; }
    QString portPath() const { return instrument_->portPath(); }
    QByteArray received() const { return instrument_->received(); }
    const QByteArray& image() const { return instrument_->image(); }

private:
    QThread thread_;
    Instrument* instrument_;
    bool opened_ = false;
};

} // namespace comsim
