// The download dialog "Передача данных" against the simulated instrument on a real
// pseudo-terminal, driven as a user drives it: the dialog opens, the user waits or presses
// "Cancel"; message boxes are answered by the scripted dialogs service.

#include "comload/core/imageorigin.h"
#include "comload/core/tablecommands.h"
#include "comload/forms/commandline.h"
#include "comload/forms/tform2.h"
#include "comload/session/receiveheadless.h"
#include "platform/settings/programsettings.h"
#include "platform/testing/programrun.h"
#include "platform/testing/readers.h"
#include "platform/testing/scripteddialogs.h"
#include "platform/testing/testsupport.h"
#include "tools/comsim/instrument.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <grp.h>
#include <gtest/gtest.h>
#include <memory>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

using comload::ImageOrigin;
using comload::TForm2;
using comsim::Fault;
using comsim::InstrumentConfig;
using comsim::InstrumentThread;

namespace {

const QString kNotFound =
    QStringLiteral("Прибор не обнаружен! Проверте правильность подключения согласно инструкции!");

void Wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Records the text a label showed each time it was painted.
class PaintRecorder final : public QObject {
public:
    explicit PaintRecorder(QLabel* label) : label_(label) { label->installEventFilter(this); }
    QStringList painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !label_->text().isEmpty() &&
            (painted.isEmpty() || painted.last() != label_->text()))
            painted << label_->text();
        return false;
    }

private:
    QLabel* label_;
};

class ReceiveDialog : public ::testing::Test {
protected:
    // A test that ended the application's loop (the main window's "Выход") leaves every later
    // event loop returning at once; running the application's loop once clears that.
    void SetUp() override {
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }

    // Opens the dialog and lets the event loop run until it ends; the dialog's result.
    int Run(TForm2& dialog, int limitMs = 20000) {
        dialog.session.SetAnswerTimeout(300);
        dialog.open();
        QElapsedTimer clock;
        clock.start();
        while (dialog.isVisible() && clock.elapsed() < limitMs)
            Wait(10);
        EXPECT_FALSE(dialog.isVisible()) << "the dialog did not end";
        return dialog.result();
    }

    static QByteArray Downloaded(const TForm2& dialog) {
        const auto bytes = dialog.image().bytes();
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    }

    platform::testing::ScriptedDialogs dialogs;
    platform::testing::SettingsScope settings;
};

TEST_F(ReceiveDialog, EachGenerationDownloadsItsImage) {
    struct Case {
        char digit;
        comsim::SectionCounts counts;
        QString type;
        QString count;
        std::array<int, 3> bars; // -1: hidden
    };
    // Software 20.11.03: a ЗОРБЕЛ.03 of it has the earlier 46-byte basic records. A ЗОРБЕЛ.02
    // has one section: the other bars and their titles are hidden.
    const Case cases[] = {
        {'1', {12, 4, 1}, "ЗОРЕБЛ.01", "12/4", {100, 100, 100}},
        {'3', {30, 0, 2}, "ЗОРЕБЛ.03", "30/0", {100, 100, 100}},
        {'5', {7, 0, 0}, "ЗОРЕБЛ.02", "7", {100, -1, -1}},
        {'2', {0, 5, 3}, "", "0/5", {100, 100, 100}},
    };
    // The bars of one dialog: a generation with three sections after one with one shows all.
    TForm2 dialog;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.digit);
        InstrumentConfig config;
        config.generationDigit = c.digit;
        config.counts = c.counts;
        config.version = {3, 11, 20};
        InstrumentThread instrument(config);
        ASSERT_TRUE(instrument.opened());
        dialog.session.SetFixedPort(instrument.portPath());
        ASSERT_EQ(Run(dialog), QDialog::Accepted);
        EXPECT_EQ(dialog.Label8->text(), c.type);
        EXPECT_EQ(dialog.Label9->text(), "20.11.03");
        EXPECT_EQ(dialog.image().VersionNumber, "031120");
        EXPECT_EQ(dialog.Label10->text(), c.count);
        EXPECT_EQ(dialog.Label1->text(), "Передача данных...");
        const std::pair<QLabel*, QProgressBar*> bars[] = {{dialog.Label2, dialog.ProgressBar1},
                                                          {dialog.Label3, dialog.ProgressBar2},
                                                          {dialog.Label4, dialog.ProgressBar3}};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(bars[i].first->isHidden(), c.bars[i] < 0);
            EXPECT_EQ(bars[i].second->isHidden(), c.bars[i] < 0);
            if (c.bars[i] >= 0) {
                EXPECT_EQ(bars[i].second->value(), c.bars[i]);
            }
        }
        EXPECT_EQ(dialog.image().InstrumentType, c.digit - '0');
        EXPECT_EQ(Downloaded(dialog), instrument.image());
        EXPECT_EQ(instrument.received(), "VN");
        EXPECT_FALSE(dialog.session.CommPortDriver1.Connected());
        EXPECT_TRUE(dialogs.messages.empty());
    }
}

TEST_F(ReceiveDialog, HiddenCheckBoxSavesTheRawImage) {
    InstrumentThread instrument({});
    QTemporaryDir dir;
    const QString path = dir.filePath("image.bin");
    dialogs.answerFile(path);
    TForm2 dialog;
    dialog.session.SetFixedPort(instrument.portPath());
    EXPECT_TRUE(dialog.CheckBox1->isHidden());
    // The check box is cleared whenever the dialog opens; a user who found it ticks it then.
    QObject::connect(&dialog.session, &comload::ReceiveSession::ChunkArrived, dialog.CheckBox1,
                     [&] { dialog.CheckBox1->setChecked(true); });
    ASSERT_EQ(Run(dialog), QDialog::Accepted);
    ASSERT_EQ(dialogs.files.size(), 1u);
    EXPECT_EQ(dialogs.files[0].request.filter, "Двоичные файлы|*.bin");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), instrument.image());
    // With its origin file, as --receive writes it.
    EXPECT_EQ(comload::readImageOrigin(path, comload::bytesOf(instrument.image())).state,
              ImageOrigin::State::Known);
}

TEST_F(ReceiveDialog, ZInTheMiddleOfTheStreamRestartsAndSucceeds) {
    InstrumentConfig config;
    config.fault = Fault::ZMidStream;
    config.counts = {40, 10, 2};
    InstrumentThread instrument(config);
    TForm2 dialog;
    dialog.session.SetFixedPort(instrument.portPath());
    ASSERT_EQ(Run(dialog), QDialog::Accepted);
    EXPECT_EQ(instrument.received(), "VNVN");
    EXPECT_EQ(Downloaded(dialog), instrument.image());
}

// The user cancels at about 40 % and at once starts again, in the dialog or without a window,
// while the instrument still sends the rest of that archive: the new download waits it out and
// gets the whole image.
TEST_F(ReceiveDialog, DownloadAgainRightAfterCancelSucceeds) {
    for (const bool headless : {false, true}) {
        SCOPED_TRACE(headless ? "headless" : "dialog");
        InstrumentConfig config;
        config.paced = true;
        config.counts = {20, 5, 1};
        InstrumentThread instrument(config);
        int cancelledAt = 0;
        {
            TForm2 dialog;
            dialog.session.SetFixedPort(instrument.portPath());
            QObject::connect(dialog.ProgressBar1, &QProgressBar::valueChanged, dialog.Button1,
                             [&](int value) {
                                 if (value >= 40 && cancelledAt == 0) {
                                     cancelledAt = value;
                                     QTimer::singleShot(0, dialog.Button1, &QPushButton::click);
                                 }
                             });
            ASSERT_EQ(Run(dialog), QDialog::Rejected);
        }
        ASSERT_GE(cancelledAt, 40);
        ASSERT_LT(cancelledAt, 100);
        if (headless) {
            auto image = std::make_unique<comload::InstrumentImage>();
            ASSERT_TRUE(comload::ReceiveImage(instrument.portPath(), *image));
            const auto bytes = image->bytes();
            EXPECT_EQ(
                QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())),
                instrument.image());
            continue;
        }
        TForm2 again;
        again.session.SetFixedPort(instrument.portPath());
        ASSERT_EQ(Run(again, 60000), QDialog::Accepted);
        EXPECT_TRUE(dialogs.messages.empty());
        EXPECT_EQ(again.Label10->text(), "20/5");
        EXPECT_EQ(Downloaded(again), instrument.image());
    }
}

// An instrument still finishing an earlier transfer: the line is quiet, and the first "V" is
// answered by the rest of that archive, "P" at its end, and is lost. The dialog asks again once
// the archive has passed; an instrument that still does not answer is not found. Until an answer
// came, nothing says that data is being received.
TEST_F(ReceiveDialog, AfterTheRestOfAnEarlierArchiveTheInstrumentIsAskedAgain) {
    struct Case {
        Fault fault;
        int result;
        QByteArray sent; // what the instrument heard
    };
    const Case cases[] = {
        {Fault::EarlierTail, QDialog::Accepted, "VVN"},
        {Fault::TailThenSilent, QDialog::Rejected, "VVVV"}, // the lost one and three more
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.fault));
        dialogs.messages.clear();
        InstrumentConfig config;
        config.fault = c.fault;
        config.paced = true;
        config.counts = {12, 4, 2};
        InstrumentThread instrument(config);
        TForm2 dialog;
        dialog.session.SetFixedPort(instrument.portPath());
        QStringList statusBeforeAnswer;
        QObject::connect(&dialog.session, &comload::ReceiveSession::ChunkArrived, &dialog, [&] {
            if (dialog.Label9->text().isEmpty())
                statusBeforeAnswer << dialog.Label1->text();
        });
        if (c.result == QDialog::Rejected)
            dialogs.expectMessage(kNotFound);
        ASSERT_EQ(Run(dialog), c.result);
        EXPECT_EQ(instrument.received(), c.sent);
        statusBeforeAnswer.removeDuplicates();
        EXPECT_EQ(statusBeforeAnswer, QStringList{"Подождите, идет поиск прибора ..."});
        if (c.result == QDialog::Accepted) {
            EXPECT_TRUE(dialogs.messages.empty());
            EXPECT_EQ(dialog.Label8->text(), "ЗОРЕБЛ.03");
            EXPECT_EQ(dialog.Label10->text(), "12/4");
            EXPECT_EQ(Downloaded(dialog), instrument.image());
        } else {
            ASSERT_EQ(dialogs.messageTexts(), QStringList{kNotFound});
            EXPECT_EQ(dialog.image().ImageLength, 0);
        }
    }
}

// The same without a window, as a user types it: --receive writes the image after the earlier
// archive has passed; an instrument that then stays silent is not found, and nothing is written.
TEST_F(ReceiveDialog, HeadlessRunsAskAgainAfterTheRestOfAnEarlierArchive) {
    QTemporaryDir dir;
    struct Case {
        const char* command;
        Fault fault;
        QString output;
    };
    const Case cases[] = {
        {"--receive", Fault::EarlierTail, dir.filePath("ok.bin")},
        {"--create", Fault::EarlierTail, dir.filePath("ok.db")},
        {"--receive", Fault::TailThenSilent, dir.filePath("none.bin")},
    };
    for (const Case& c : cases) {
        const bool answers = c.fault == Fault::EarlierTail;
        SCOPED_TRACE(QString(c.command + QStringLiteral(" ") + c.output).toStdString());
        InstrumentConfig config;
        config.fault = c.fault;
        InstrumentThread instrument(config);
        const platform::testing::ProgramRun run = platform::testing::RunProgram(
            COMLOAD_EXECUTABLE, {c.command, c.output, "--port", instrument.portPath()});
        EXPECT_FALSE(run.err.contains("идет прием данных")) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains("Прибор не отвечает")) << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith("Подождите, идет поиск прибора ...\n"))
            << run.err.toStdString();
        EXPECT_EQ(run.exitCode, answers ? 0 : 1) << run.err.toStdString();
        EXPECT_EQ(instrument.received(), answers ? "VVN" : "VVVV");
        if (!answers) {
            EXPECT_TRUE(run.err.endsWith(kNotFound + "\n")) << run.err.toStdString();
            EXPECT_FALSE(QFile::exists(c.output));
        } else if (c.output.endsWith(".bin")) {
            EXPECT_EQ(platform::testing::readFile(c.output), instrument.image());
        } else {
            EXPECT_EQ(platform::testing::dbfRows(c.output).size(), 1u + 5u + 3u);
        }
    }
}

TEST_F(ReceiveDialog, FailuresEndWithTheirMessageAndCancel) {
    struct Case {
        Fault fault;
        QString text;
        QString caption;
    };
    const Case cases[] = {
        {Fault::WrongCheck, kNotFound, ""},
        {Fault::BadGeneration, kNotFound, ""},
        {Fault::OddData,
         "Поток данных поврежден: нечетное число символов данных. Данные не приняты.", "Ошибка"},
        {Fault::BadCharacter,
         "Поток данных поврежден: недопустимый символ в данных. Данные не приняты.", "Ошибка"},
        {Fault::Overlong,
         "Поток данных длиннее приемного буфера (131072 символа). Данные не приняты.", "Ошибка"},
        {Fault::HangUp, "", "Ошибка"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.fault));
        dialogs.messages.clear();
        InstrumentConfig config;
        config.fault = c.fault;
        InstrumentThread instrument(config);
        TForm2 dialog;
        dialog.session.SetFixedPort(instrument.portPath());
        const QString text = c.fault == Fault::HangUp
                                 ? "Связь с прибором потеряна: порт " + instrument.portPath() +
                                       " закрыт. Данные не приняты."
                                 : c.text;
        dialogs.expectMessage(text);
        EXPECT_EQ(Run(dialog), QDialog::Rejected);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text, text);
        EXPECT_EQ(dialogs.messages[0].caption, c.caption);
        EXPECT_EQ(dialogs.messages[0].icon, platform::ui::Icon::Error);
        EXPECT_EQ(dialog.image().ImageLength, 0);
        EXPECT_FALSE(dialog.session.CommPortDriver1.Connected());
    }
}

TEST_F(ReceiveDialog, SearchFindsTheInstrumentOnTheThirdListedPort) {
    InstrumentConfig silentConfig;
    silentConfig.fault = Fault::Silent;
    InstrumentThread silent(silentConfig);
    InstrumentThread instrument({});
    const QStringList ports = {"/dev/comload-test-absent", silent.portPath(),
                               instrument.portPath()};
    TForm2 dialog;
    dialog.session.SetPortLister([&] { return ports; });
    PaintRecorder search(dialog.Label11);
    ASSERT_EQ(Run(dialog), QDialog::Accepted);
    const QString searching = QStringLiteral("Поиск прибора....ComPort №");
    const QStringList expected = {searching + ports[0], searching + ports[1], searching + ports[2],
                                  "Прибор найден ComPort №" + ports[2]};
    EXPECT_EQ(search.painted.join('\n').toStdString(), expected.join('\n').toStdString());
    EXPECT_EQ(silent.received(), "Z");
    EXPECT_EQ(instrument.received(), "ZVN");
    // The next start tries that port first.
    EXPECT_EQ(platform::ProgramSettings("ZORB").text("ComPort"), ports[2]);
    EXPECT_EQ(dialog.session.StartPort(), ports[2]);
}

// The port search probes one port at a time and lets the window work between probes: the
// longest stall of the event loop is one probe, and "Cancel" pressed during the search ends it
// there, without a message and without probing the remaining ports.
TEST_F(ReceiveDialog, SearchLetsTheWindowWorkBetweenProbes) {
    InstrumentConfig silentConfig;
    silentConfig.fault = Fault::Silent;
    std::vector<std::unique_ptr<InstrumentThread>> silent;
    QStringList ports = {"/dev/comload-test-absent"};
    for (int i = 0; i < 8; ++i) {
        silent.push_back(std::make_unique<InstrumentThread>(silentConfig));
        ports << silent.back()->portPath();
    }
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "searched to the end");
        dialogs.messages.clear();
        TForm2 dialog;
        dialog.session.SetPortLister([&] { return ports; });
        QElapsedTimer clock;
        qint64 last = 0, longest = 0, clicked = -1;
        QTimer tick;
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - last);
            last = now;
            // The search begins when the answer timer (300 ms) has run out on the absent port.
            if (cancel && clicked < 0 && now > 900 && dialog.isVisible()) {
                clicked = now;
                dialog.Button1->click();
            }
        });
        clock.start();
        tick.start();
        if (!cancel)
            dialogs.expectMessage(kNotFound);
        EXPECT_EQ(Run(dialog), QDialog::Rejected);
        const qint64 ended = clock.elapsed();
        int probed = 0; // in this pass: the ports are shared
        for (const auto& port : silent)
            probed += port->received().count('Z') == (cancel ? 2 : 1);
        std::fprintf(stderr,
                     "search of %lld ports: longest stall %lld ms, Cancel at %lld ms, "
                     "ended at %lld ms, %d probed\n",
                     static_cast<long long>(ports.size()), static_cast<long long>(longest),
                     static_cast<long long>(clicked), static_cast<long long>(ended), probed);
        // A probe waits 200 ms for its answer; a whole search would take 1600 ms.
        EXPECT_LT(longest, 600);
        if (cancel) {
            EXPECT_TRUE(dialogs.messages.empty());
            EXPECT_LT(ended - clicked, 600);
            EXPECT_LT(probed, 8);
        } else {
            EXPECT_EQ(dialogs.messageTexts(), QStringList{kNotFound});
            EXPECT_EQ(probed, 8);
        }
    }
}

TEST_F(ReceiveDialog, NoPortAnswering) {
    InstrumentConfig silentConfig;
    silentConfig.fault = Fault::Silent;
    InstrumentThread silent(silentConfig);
    TForm2 dialog;
    dialog.session.SetPortLister([&] {
        return QStringList{"/dev/comload-test-absent", silent.portPath()};
    });
    dialogs.expectMessage(kNotFound);
    EXPECT_EQ(Run(dialog), QDialog::Rejected);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, kNotFound);
    EXPECT_EQ(dialogs.messages[0].caption, "Ошибка");
    EXPECT_EQ(dialog.Label11->text(), "");
    EXPECT_FALSE(dialog.session.CommPortDriver1.Connected());
}

TEST_F(ReceiveDialog, SilentOpenPortWaitsUntilCancel) {
    InstrumentConfig silentConfig;
    silentConfig.fault = Fault::Silent;
    InstrumentThread silent(silentConfig);
    TForm2 dialog;
    dialog.session.SetFixedPort(silent.portPath());
    // Well past the answer timer: still waiting, port open.
    QTimer::singleShot(1000, dialog.Button1, [&] {
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.session.CommPortDriver1.Connected());
        dialog.Button1->click();
    });
    EXPECT_EQ(Run(dialog), QDialog::Rejected);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_FALSE(dialog.session.CommPortDriver1.Connected());
    EXPECT_EQ(silent.received(), "V");
}

TEST_F(ReceiveDialog, HeadlessDownloadWritesTheImageOnlyOnSuccess) {
    QTemporaryDir dir;
    {
        InstrumentThread instrument({});
        const QString path = dir.filePath("ok.bin");
        EXPECT_EQ(comload::RunReceive(path, instrument.portPath()), 0);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), instrument.image());
        // Its origin file beside it, read back as the instrument identified itself.
        const ImageOrigin origin =
            comload::readImageOrigin(path, comload::bytesOf(instrument.image()));
        EXPECT_EQ(origin.state, ImageOrigin::State::Known) << origin.error.toStdString();
        EXPECT_EQ(origin.instrumentType, 3);
        EXPECT_EQ(origin.versionNumber, "070219");
    }
    for (const Fault fault : {Fault::Silent, Fault::HangUp, Fault::OddData}) {
        SCOPED_TRACE(int(fault));
        InstrumentConfig config;
        config.fault = fault;
        InstrumentThread instrument(config);
        const QString path = dir.filePath("failed.bin");
        EXPECT_EQ(comload::RunReceive(path, instrument.portPath(), 500), 1);
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_FALSE(QFile::exists(path + ".txt"));
    }
}

// A serial port that not everybody may open: a pseudo-terminal whose node belongs to root and
// `group`, with `mode`.
class GuardedPort {
public:
    GuardedPort(gid_t group, mode_t mode) {
        char name[64] = {};
        if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
            return;
        path_ = QString::fromLocal8Bit(name);
        ready_ = ::chown(name, 0, group) == 0 && ::chmod(name, mode) == 0;
    }
    ~GuardedPort() {
        for (const int fd : {slave_, master_})
            if (fd >= 0)
                ::close(fd);
    }
    Q_DISABLE_COPY(GuardedPort)

    bool ready() const { return ready_; }
    const QString& path() const { return path_; }

private:
    int master_ = -1;
    int slave_ = -1;
    QString path_;
    bool ready_ = false;
};

// The ports are real nodes with real modes, opened by a child process that runs as "nobody":
// root, who runs the tests, may open every node.
class PortAccess : public ReceiveDialog {
protected:
    void SetUp() override {
        ReceiveDialog::SetUp();
        if (::geteuid() != 0)
            GTEST_SKIP() << "a port's owner can be set, and a child run as another user, by root "
                            "only";
        const group* dialout = ::getgrnam("dialout");
        if (!dialout)
            GTEST_SKIP() << "this system has no group dialout";
        dialout_ = dialout->gr_gid;
        for (auto* port : {&first_, &second_, &private_}) {
            *port = std::make_unique<GuardedPort>(dialout_, port == &private_ ? 0600 : 0660);
            if (!(*port)->ready())
                GTEST_SKIP() << "the owner and mode of a pseudo-terminal cannot be set here";
        }
    }

    // Runs `body` as "nobody", a member of `groups` alone; its exit code and what it printed.
    static platform::testing::ProgramRun AsNobody(const std::function<int()>& body,
                                                  std::vector<unsigned> groups = {}) {
        return platform::testing::RunInChild(
            [groups] { return platform::testing::BecomeUnprivileged(groups); }, body);
    }

    static QString NoAccess(const QStringList& ports) {
        if (ports.size() == 1)
            return "Нет доступа к порту " + ports[0] +
                   ". Порт доступен группе dialout: добавьте в нее пользователя nobody (sudo "
                   "adduser nobody dialout) и войдите в систему заново.";
        return "Нет доступа к портам " + ports.join(", ") +
               ". Порты доступны группе dialout: добавьте в нее пользователя nobody (sudo "
               "adduser nobody dialout) и войдите в систему заново.";
    }

    gid_t dialout_ = 0;
    std::unique_ptr<GuardedPort> first_, second_, private_; // the last one: its group has no rights
};

TEST_F(PortAccess, TheDialogSaysWhatKeepsThePortsShut) {
    const QString absent = "/dev/comload-test-absent";
    struct Case {
        const char* what;
        QString fixed; // the port named, or none: a search over `listed`
        QStringList listed;
        QString message;
    };
    const Case cases[] = {
        {"named port refused", first_->path(), {}, NoAccess({first_->path()})},
        {"every searched port refused",
         {},
         {first_->path(), second_->path()},
         NoAccess({first_->path(), second_->path()})},
        {"one searched port is missing, not refused", {}, {first_->path(), absent}, kNotFound},
        {"named port missing",
         absent,
         {},
         "Порт " + absent + " не существует. Проверьте имя порта и подключение кабеля."},
        {"no group gives access",
         private_->path(),
         {},
         "Нет доступа к порту " + private_->path() +
             ". Попросите администратора дать пользователю nobody право чтения и записи этого "
             "порта."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const platform::testing::ProgramRun run = AsNobody([&] {
            TForm2 dialog;
            if (c.fixed.isEmpty())
                dialog.session.SetPortLister([&] { return c.listed; });
            else
                dialog.session.SetFixedPort(c.fixed);
            dialogs.expectMessage(c.message);
            const int result = Run(dialog);
            for (const platform::ui::Message& shown : dialogs.messages)
                std::fprintf(stderr, "%s|%s\n", qPrintable(shown.caption), qPrintable(shown.text));
            return result == QDialog::Rejected ? 0 : 1;
        });
        ASSERT_NE(run.exitCode, platform::testing::kChildUnprepared);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err.toStdString(), ("Ошибка|" + c.message + "\n").toStdString());
    }
}

TEST_F(PortAccess, HeadlessRunsSayItAndFail) {
    QTemporaryDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
    const QString image = dir.filePath("image.bin");
    const QString created = dir.filePath("created.db");
    const QString table = dir.filePath("table.db");
    ASSERT_EQ(comload::Start(comload::ParseCommandLine(
                  {"--create", table, "--image", COMLOAD_TEST_DATA "/zorb03-current.bin"})),
              0);
    ::chmod(QFile::encodeName(table).constData(), 0666);
    const QString port = first_->path();
    const QStringList commands[] = {
        {"--receive", image, "--port", port},
        {"--create", created, "--port", port},
        {table, "--append", "--port", port},
    };
    for (const QStringList& args : commands) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const platform::testing::ProgramRun run =
            AsNobody([&] { return comload::Start(comload::ParseCommandLine(args)); });
        ASSERT_NE(run.exitCode, platform::testing::kChildUnprepared);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(NoAccess({port}) + "\n")) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(kNotFound)) << run.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(image));
    EXPECT_FALSE(QFile::exists(created));

    // The same port opens for a member of its group: it is the rights that kept it shut. Nothing
    // answers on it, so the download ends when the line stays quiet.
    const platform::testing::ProgramRun member = AsNobody(
        [&] {
            auto received = std::make_unique<comload::InstrumentImage>();
            return comload::ReceiveImage(port, *received, 500) ? 0 : 1;
        },
        {static_cast<unsigned>(dialout_)});
    EXPECT_EQ(member.exitCode, 1);
    EXPECT_TRUE(member.err.contains("Прибор не отвечает")) << member.err.toStdString();
    EXPECT_FALSE(member.err.contains("Нет доступа")) << member.err.toStdString();
}

} // namespace
