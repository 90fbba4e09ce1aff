#pragma once
// A serial port as the instruments' download dialogs use it: a named port opened with fixed line
// settings (9600 baud, 8N1, no flow control, RTS held on, DTR off), one byte sent at a time,
// one byte read with a short wait for a probe, and everything else delivered as chunks in arrival
// order on the GUI thread, one chunk at a time.
//
// Facts of QSerialPort on Linux that shape it: on a pseudo-terminal the modem-line calls fail with
// UnsupportedOperationError and the port still works, so that error is cleared; when the other
// end hangs up or the adapter goes away, QSerialPort reports ReadError or ResourceError over and
// over until the port is closed, so the port is closed at once and the loss reported.

#include <QByteArray>
#include <QObject>
#include <QString>

class QSerialPort;

namespace platform {

class CommPort : public QObject {
    Q_OBJECT
public:
    static constexpr int kBaudRate = 9600;
    static constexpr int kSendTimeoutMs = 500;
    static constexpr int kReadTimeoutMs = 200;

    explicit CommPort(QObject* parent = nullptr);
    ~CommPort() override;

    // Takes effect on the next Connect.
    void SetPortName(const QString& name) { name_ = name; }
    const QString& PortName() const { return name_; }

    // Opens the named port with the line settings; true when the port is open afterwards (also
    // when it already was).
    bool Connect();
    void Disconnect();
    bool Connected() const;

    // Queues one byte and waits up to 500 ms for it to leave; false when it did not.
    bool SendByte(char byte);
    // Waits up to 200 ms for one byte. Chunks are not delivered meanwhile.
    bool ReadByte(char& byte);
    // Drops every byte that arrived and was not delivered yet.
    void DiscardInput();

signals:
    // Bytes that arrived, in order. The port may be closed by a receiver.
    void ReceiveData(const QByteArray& chunk);
    // The open port failed (hang-up, adapter removed): it has been closed.
    void PortLost();

private:
    void DeliverChunks();
    void HandleError();

    QSerialPort* port_;
    QString name_;
    bool delivering_ = false;
    bool probing_ = false;
};

} // namespace platform
