#include "comload/session/receivesession.h"
#include "comload/session/settingskey.h"

#include "platform/devices/nodeaccess.h"
#include "platform/serial/serialports.h"
#include "platform/settings/programsettings.h"

namespace comload {

namespace {
const QString kNotFound =
    QStringLiteral("Прибор не обнаружен! Проверте правильность подключения согласно инструкции!");
const QString kErrorCaption = QStringLiteral("Ошибка");
const QString kPortSetting = QStringLiteral("ComPort");
const QString kSearching = QStringLiteral("Подождите, идет поиск прибора ...");

// The ports this user may not open, and what gives access to them.
QString NoAccessText(const QStringList& ports) {
    const bool several = ports.size() > 1;
    const QString text = (several ? QStringLiteral("Нет доступа к портам %1.")
                                  : QStringLiteral("Нет доступа к порту %1."))
                             .arg(ports.join(QStringLiteral(", ")));
    const QString user = platform::UserName();
    // One group owns them all (dialout on Debian); joining it takes effect at the next login.
    QString group = platform::NodeGroup(ports.first());
    for (const QString& port : ports)
        if (platform::NodeGroup(port) != group)
            group.clear();
    if (group.isEmpty())
        return text + QStringLiteral(" Попросите администратора дать пользователю %1 право "
                                     "чтения и записи %2.")
                          .arg(user, several ? QStringLiteral("этих портов")
                                             : QStringLiteral("этого порта"));
    return text +
           QStringLiteral(" %1 группе %2: добавьте в нее пользователя %3 "
                          "(sudo adduser %3 %2) и войдите в систему заново.")
               .arg(several ? QStringLiteral("Порты доступны") : QStringLiteral("Порт доступен"),
                    group, user);
}
} // namespace

ReceiveSession::ReceiveSession(ReceiveView& view, QObject* parent)
    : QObject(parent), view_(view), state_(std::make_unique<ReceiveState>()),
      lister_(&platform::ListSerialPorts) {
    Timer1.setSingleShot(true);
    Timer1.setInterval(kAnswerTimeoutMs);
    connect(&Timer1, &QTimer::timeout, this, &ReceiveSession::Timer1Timer);
    quiet_.setSingleShot(true);
    quiet_.setInterval(kQuietMs);
    connect(&quiet_, &QTimer::timeout, this, [this] {
        settling_ = false;
        if (running_)
            AskIdentification();
    });
    confirm_.setSingleShot(true);
    confirm_.setInterval(kQuietMs);
    connect(&confirm_, &QTimer::timeout, this, &ReceiveSession::AnswerConfirmed);
    nextProbe_.setSingleShot(true);
    nextProbe_.setInterval(0);
    connect(&nextProbe_, &QTimer::timeout, this, &ReceiveSession::ProbeNextPort);
    connect(&CommPortDriver1, &platform::CommPort::ReceiveData, this,
            &ReceiveSession::CommPortDriver1ReceiveData);
    connect(&CommPortDriver1, &platform::CommPort::PortLost, this, &ReceiveSession::PortLost);
}

ReceiveSession::~ReceiveSession() = default;

QStringList ReceiveSession::SearchPorts() const {
    return fixedPort_.isEmpty() ? lister_() : QStringList{fixedPort_};
}

QString ReceiveSession::StartPort() const {
    if (!fixedPort_.isEmpty())
        return fixedPort_;
    const QString last = platform::ProgramSettings(kSettingsProgram).text(kPortSetting);
    if (!last.isEmpty())
        return last;
    const QStringList ports = lister_();
    return ports.isEmpty() ? QString() : ports.first();
}

void ReceiveSession::Start() {
    running_ = true;
    CommPortDriver1.Disconnect();
    CommPortDriver1.SetPortName(StartPort());
    state_->StartIdentification();
    view_.ShowBars(kSectionCount);
    for (int bar = 0; bar < kSectionCount; ++bar)
        view_.ShowProgress(bar, 0);
    view_.ShowCount({});
    view_.ShowInstrument({}, {});
    view_.ShowSearch({});
    // Nothing is received before the instrument has answered: the status says what is going on.
    view_.ShowStatus(kSearching);
    if (!CommPortDriver1.Connect() && !fixedPort_.isEmpty()) {
        // The port the user named is the only one: what keeps it shut is told at once.
        switch (platform::CheckNodeAccess(fixedPort_)) {
        case platform::NodeAccess::Missing:
            view_.ShowError(QStringLiteral("Порт %1 не существует. Проверьте имя порта и "
                                           "подключение кабеля.")
                                .arg(fixedPort_),
                            kErrorCaption);
            End(false);
            return;
        case platform::NodeAccess::Refused:
            view_.ShowError(NoAccessText({fixedPort_}), kErrorCaption);
            End(false);
            return;
        case platform::NodeAccess::Permitted:
            break; // busy, say: searched like any port that does not open
        }
    }
    // An instrument whose download was cancelled goes on sending that archive, and may not hear a
    // "V" meanwhile: ask only once the line has been quiet.
    unanswered_ = 0;
    archiveEnded_ = false;
    AskWhenQuiet();
}

void ReceiveSession::AskWhenQuiet() {
    CommPortDriver1.DiscardInput();
    settling_ = true;
    quiet_.start();
}

void ReceiveSession::AskIdentification() {
    // What already waits on the port came before the question: the rest of an archive that the
    // instrument went on sending after a Cancel, say. It is no answer.
    CommPortDriver1.DiscardInput();
    state_->StartIdentification();
    ++asked_;
    emit Asked();
    // The timer runs before the "V" leaves: its answer may be handled while the byte is sent.
    Timer1.start();
    CommPortDriver1.SendByte('V');
}

bool ReceiveSession::Com_Connect() {
    char answer = 0;
    return CommPortDriver1.SendByte('Z') && CommPortDriver1.ReadByte(answer) && answer == 'Z';
}

void ReceiveSession::Timer1Timer() {
    Timer1.stop();
    if (!running_)
        return;
    if (CommPortDriver1.Connect()) {
        // The instrument has answered: the archive is awaited.
        if (confirming_ || state_->phase() != ReceiveState::Phase::Identify)
            return;
        // Something answered in the answer time, but not as an instrument does.
        if (state_->HeardNoAnswer())
            NotFound();
        // An instrument that has just sent out an earlier archive is asked a few times more; a
        // port that was silent from the start waits (the user has Cancel).
        else if (archiveEnded_ && asked_ < kAsksAfterArchive)
            AskIdentification();
        else if (archiveEnded_)
            NotFound();
        return;
    }
    searching_ = true;
    searchPorts_ = SearchPorts();
    searchNext_ = 0;
    refused_.clear();
    ProbeNextPort();
}

void ReceiveSession::ProbeNextPort() {
    if (!running_ || !searching_)
        return;
    if (searchNext_ == searchPorts_.size()) {
        SearchFailed();
        return;
    }
    const QString name = searchPorts_[searchNext_++];
    CommPortDriver1.Disconnect();
    CommPortDriver1.SetPortName(name);
    view_.ShowSearch(QStringLiteral("Поиск прибора....ComPort №") + name);
    emit Asked();
    CommPortDriver1.Connect();
    state_->StartIdentification();
    view_.ShowProgress(0, 0);
    if (CommPortDriver1.Connected() && Com_Connect()) {
        searching_ = false;
        view_.ShowSearch(QStringLiteral("Прибор найден ComPort №") + name);
        AskIdentification();
        return;
    }
    if (!CommPortDriver1.Connected() &&
        platform::CheckNodeAccess(name) == platform::NodeAccess::Refused)
        refused_ << name;
    // Closed at once: nothing of a port left behind is delivered while the window works.
    CommPortDriver1.Disconnect();
    nextProbe_.start();
}

void ReceiveSession::SearchFailed() {
    searching_ = false;
    CommPortDriver1.Disconnect();
    CommPortDriver1.SetPortName(StartPort());
    state_->StartIdentification();
    view_.ShowProgress(0, 0);
    // Ports that all stayed shut to this user say nothing of the instrument: the rights are
    // what to mend.
    const bool allRefused = !searchPorts_.isEmpty() && refused_.size() == searchPorts_.size();
    view_.ShowError(allRefused ? NoAccessText(refused_) : kNotFound, kErrorCaption);
    End(false);
    view_.ShowSearch({});
}

void ReceiveSession::CommPortDriver1ReceiveData(const QByteArray& chunk) {
    if (!running_ || searching_)
        return;
    emit ChunkArrived();
    // No archive is longer than the receive buffer: a line that talks longer without answering
    // has no instrument on it.
    const auto tooLong = [&] {
        unanswered_ += static_cast<std::size_t>(chunk.size());
        return unanswered_ > kReceiveBufferSize;
    };
    if (settling_) {
        if (tooLong())
            NotFound();
        else
            quiet_.start();
        return;
    }
    if (confirming_) {
        // Characters right after what looked like the answer: it was part of an archive that the
        // instrument is still sending.
        confirming_ = false;
        confirm_.stop();
        state_->TakeBackAnswer();
    }
    const ChunkOutcome outcome = state_->Receive(chunk);
    if (outcome.stopTimer)
        Timer1.stop();
    switch (outcome.event) {
    case ReceiveEvent::Restart:
        AskIdentification();
        return;
    case ReceiveEvent::ArchiveEnded:
        // The "V" came while the instrument was still sending: it may be lost. Ask again once the
        // line is quiet.
        Timer1.stop();
        archiveEnded_ = true;
        asked_ = 0;
        AskWhenQuiet();
        return;
    case ReceiveEvent::Noise:
        // The instrument is still talking: its answer gets the whole answer time after it.
        if (tooLong())
            NotFound();
        else
            Timer1.start();
        return;
    case ReceiveEvent::Refused:
        CommPortDriver1.Disconnect();
        view_.ShowError(state_->failure(), kErrorCaption);
        End(false);
        return;
    case ReceiveEvent::Identified:
        // An answer is the last thing the instrument sends before it waits for "N"; nine
        // characters of an archive may look the same, but more follow at once.
        confirming_ = true;
        confirm_.start();
        return;
    case ReceiveEvent::Complete:
        ShowSections();
        CommPortDriver1.Disconnect();
        End(true);
        return;
    case ReceiveEvent::None:
        ShowSections();
        return;
    }
}

void ReceiveSession::AnswerConfirmed() {
    confirming_ = false;
    if (!running_)
        return;
    unanswered_ = 0;
    // The port the search found is where the window looks first next time; a port given on the
    // command line leaves the window's choice alone.
    if (fixedPort_.isEmpty())
        platform::ProgramSettings(kSettingsProgram)
            .setText(kPortSetting, CommPortDriver1.PortName());
    view_.ShowInstrument(state_->TypeName(), image().VersionText);
    view_.ShowBars(state_->Layout().sectionCount);
    view_.ShowStatus(QStringLiteral("Передача данных..."));
    CommPortDriver1.SendByte('N');
}

void ReceiveSession::NotFound() {
    state_->Reset();
    CommPortDriver1.Disconnect();
    view_.ShowError(kNotFound, {});
    End(false);
}

void ReceiveSession::ShowSections() {
    for (int i = 0; i < kSectionCount; ++i)
        if (state_->section(i).known)
            view_.ShowProgress(i, state_->Progress(i));
    view_.ShowCount(state_->CountText());
}

void ReceiveSession::PortLost() {
    if (!running_ || searching_)
        return;
    state_->Reset();
    view_.ShowError(QStringLiteral("Связь с прибором потеряна: порт %1 закрыт. Данные не приняты.")
                        .arg(CommPortDriver1.PortName()),
                    kErrorCaption);
    End(false);
}

void ReceiveSession::Cancel() {
    state_->Reset();
    view_.ShowProgress(0, 0);
    CommPortDriver1.Disconnect();
    End(false);
}

void ReceiveSession::Stop() {
    Timer1.stop();
    quiet_.stop();
    confirm_.stop();
    nextProbe_.stop();
}

void ReceiveSession::End(bool ok) {
    running_ = false;
    settling_ = false;
    confirming_ = false;
    searching_ = false;
    Timer1.stop();
    quiet_.stop();
    confirm_.stop();
    nextProbe_.stop();
    view_.Finish(ok);
}

} // namespace comload
