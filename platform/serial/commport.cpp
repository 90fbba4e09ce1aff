#include "platform/serial/commport.h"

#include <QSerialPort>

namespace platform {

CommPort::CommPort(QObject* parent) : QObject(parent), port_(new QSerialPort(this)) {
    connect(port_, &QSerialPort::readyRead, this, &CommPort::DeliverChunks);
    connect(port_, &QSerialPort::errorOccurred, this, &CommPort::HandleError);
}

CommPort::~CommPort() {
    Disconnect();
}

bool CommPort::Connected() const {
    return port_->isOpen();
}

bool CommPort::Connect() {
    if (port_->isOpen())
        return true;
    port_->setPortName(name_);
    if (!port_->open(QIODevice::ReadWrite)) {
        port_->clearError();
        return false;
    }
    const bool lineSet = port_->setBaudRate(kBaudRate) && port_->setDataBits(QSerialPort::Data8) &&
                         port_->setParity(QSerialPort::NoParity) &&
                         port_->setStopBits(QSerialPort::OneStop) &&
                         port_->setFlowControl(QSerialPort::NoFlowControl);
    if (!lineSet) {
        port_->close();
        port_->clearError();
        return false;
    }
    // A pseudo-terminal has no modem lines: these fail there and the port still works.
    port_->setRequestToSend(true);
    port_->setDataTerminalReady(false);
    port_->clearError();
    return true;
}

void CommPort::Disconnect() {
    if (port_->isOpen())
        port_->close();
    port_->clearError();
}

bool CommPort::SendByte(char byte) {
    if (!port_->isOpen() || port_->write(&byte, 1) != 1)
        return false;
    // Waiting may deliver data that arrives meanwhile; that is in order, as any chunk.
    return port_->waitForBytesWritten(kSendTimeoutMs) || port_->bytesToWrite() == 0;
}

bool CommPort::ReadByte(char& byte) {
    if (!port_->isOpen())
        return false;
    probing_ = true;
    const bool ready = port_->bytesAvailable() > 0 || port_->waitForReadyRead(kReadTimeoutMs);
    probing_ = false;
    return ready && port_->isOpen() && port_->read(&byte, 1) == 1;
}

void CommPort::DiscardInput() {
    if (!port_->isOpen())
        return;
    port_->clear(QSerialPort::Input);
    port_->readAll(); // what the port had already read ahead
}

void CommPort::DeliverChunks() {
    // One chunk at a time: a receiver that waits for a byte to be sent may see readyRead again.
    if (delivering_ || probing_)
        return;
    delivering_ = true;
    while (port_->isOpen() && port_->bytesAvailable() > 0) {
        const QByteArray chunk = port_->readAll();
        emit ReceiveData(chunk);
    }
    delivering_ = false;
}

void CommPort::HandleError() {
    const QSerialPort::SerialPortError error = port_->error();
    if (error == QSerialPort::ReadError || error == QSerialPort::ResourceError ||
        error == QSerialPort::WriteError) {
        Disconnect();
        emit PortLost();
    } else if (error != QSerialPort::NoError) {
        // Modem lines of a pseudo-terminal, a send that timed out: the port still works.
        port_->clearError();
    }
}

} // namespace platform
