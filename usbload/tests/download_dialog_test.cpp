// The download dialog "Прием данных" against the simulated ЗОРБЕЛ.04 behind the fake hidapi, driven
// as a user drives it: the dialog is opened, "Скачать" is pressed. The main window is a recording
// stand-in that keeps an archive of its own, as the program's main window does.

#include "tools/hidsim/usbbus.h"
#include "usbload/forms/downloadhost.h"
#include "usbload/forms/tform2.h"
#include "usbload/link/hidtransport.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

using usbload::Archive;
using usbload::TForm2;

namespace {

// The main window as the dialog sees it: what it was shown, in order ("box: ...", "status: ...",
// "clear", "restore", "accept"), a visible status panel 0, and the program's Archive.
class RecordingHost final : public QWidget, public usbload::DownloadHost {
public:
    RecordingHost() {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(statusBar);
        statusBar->addWidget(statusPanel0, 1);
        archive.ProtocolMajor = 1;
        archive.ProtocolMinor = 3;
        archive.RecordCount = 2;
        archive.Records[0].fill(0x11);
        archive.Records[1].fill(0x22);
        archive.ArchiveDownloaded = true;
    }

    void showMessage(const QString& text) override { shown << "box: " + text; }
    void setStatus(const QString& text) override {
        shown << "status: " + text;
        statusPanel0->setText(text);
    }
    void clearTableTexts() override {
        shown << QStringLiteral("clear");
        if (onCleared)
            onCleared();
    }
    void restoreTableTexts() override { shown << QStringLiteral("restore"); }
    void acceptDownloadedArchive(Archive downloaded) override {
        shown << QStringLiteral("accept");
        archive = std::move(downloaded);
        if (dialog)
            dialog->accept();
    }

    QStatusBar* statusBar = new QStatusBar(this);
    QLabel* statusPanel0 = new QLabel(this);
    QStringList shown;
    Archive archive;
    TForm2* dialog = nullptr;
    std::function<void()> onCleared;
};

// Records what a widget showed each time it was painted.
class PaintRecorder final : public QObject {
public:
    PaintRecorder(QWidget* widget, std::function<QString()> showing)
        : showing_(std::move(showing)) {
        widget->installEventFilter(this);
    }
    QStringList painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted << showing_();
        return false;
    }

private:
    std::function<QString()> showing_;
};

const QStringList kIdentified = {"status: Читаю версию протокола", "status: Считано успешно",
                                 "status: Читаю размер архива", "status: Считано успешно", "clear"};

constexpr std::uint8_t kVersionCommand = 0x14;
constexpr std::uint8_t kSizeCommand = 0x30;
constexpr std::uint8_t kCellCommand = 0x31;

class DownloadDialog : public ::testing::Test {
protected:
    DownloadDialog() {
        bus.reset();
        bus.plugInstruments(1);
        host.dialog = &dialog;
        host.resize(600, 60);
        host.show();
    }
    ~DownloadDialog() override { bus.reset(); }

    hidsim::Instrument& instrument() { return bus.device(0).instrument; }

    void setUpInstrument(std::uint8_t major, std::uint8_t minor, int records) {
        instrument().setProtocol(major, minor);
        instrument().setRecords(hidsim::sampleRecords(records));
    }

    // "Скачать архив": connect, then the dialog opens and identifies the instrument.
    void open() {
        ASSERT_TRUE(link.ConnectDevice());
        host.shown.clear();
        dialog.show();
        QCoreApplication::processEvents();
    }

    // The cell indexes requested so far, and the commands, in order.
    std::vector<int> requestedCells() {
        std::vector<int> cells;
        for (const hidsim::Report& r : instrument().requests) {
            if (r[2] == kCellCommand)
                cells.push_back(r[3] | r[4] << 8);
        }
        return cells;
    }
    std::vector<std::uint8_t> requestedCommands() {
        std::vector<std::uint8_t> commands;
        for (const hidsim::Report& r : instrument().requests)
            commands.push_back(r[2]);
        return commands;
    }

    // The host's archive holds what the instrument holds, at the record size of `major`.
    void expectArchiveOfInstrument(std::uint8_t major, std::uint8_t minor) {
        const Archive& a = host.archive;
        EXPECT_EQ(a.ProtocolMajor, major);
        EXPECT_EQ(a.ProtocolMinor, minor);
        EXPECT_TRUE(a.ArchiveDownloaded);
        const std::vector<hidsim::SimRecord>& records = instrument().records();
        ASSERT_EQ(a.RecordCount, records.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            const std::vector<std::uint8_t> expected = hidsim::recordBytes(records[i], major);
            ASSERT_TRUE(std::equal(expected.begin(), expected.end(), a.Records[i].begin()))
                << "record " << i;
        }
    }

    hidsim::UsbBus& bus = hidsim::UsbBus::instance();
    RecordingHost host;
    usbload::HidTransport link{host};
    TForm2 dialog{link, host, &host};
};

} // namespace

TEST_F(DownloadDialog, VersionRuleOnOpening) {
    struct Case {
        std::uint8_t major, minor;
        bool accepted;
    };
    const Case cases[] = {{1, 5, true},  {2, 0, true},  {3, 0, true},
                          {2, 1, false}, {3, 1, false}, {0, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.major) << "." << int(c.minor));
        setUpInstrument(c.major, c.minor, 4);
        instrument().requests.clear();
        dialog.hide();
        open();
        const QString version = QStringLiteral("Версия протокола:%1.%2").arg(c.major).arg(c.minor);
        EXPECT_EQ(dialog.Label6->text(), version); // set even when the version is rejected
        if (c.accepted) {
            EXPECT_EQ(host.shown, kIdentified);
            EXPECT_EQ(dialog.Label5->text(), "ЗОРБЕЛ.04");
            EXPECT_EQ(dialog.Label7->text(), "Размер архива: 4");
            EXPECT_EQ(dialog.Label8->text(), "Прибор подключен");
            EXPECT_EQ(requestedCommands(),
                      (std::vector<std::uint8_t>{kVersionCommand, kSizeCommand}));
        } else {
            EXPECT_EQ(host.shown, QStringList({"status: Читаю версию протокола",
                                               "box: Не соответствует версия протокола",
                                               "box: Ошибка чтения версии протокола",
                                               "status: Ошибка чтения версии протокола"}));
            for (QLabel* empty : {dialog.Label5, dialog.Label7, dialog.Label8})
                EXPECT_EQ(empty->text(), "");
            EXPECT_EQ(requestedCommands(), std::vector<std::uint8_t>{kVersionCommand});
        }
        EXPECT_TRUE(dialog.isVisible());
    }
}

TEST_F(DownloadDialog, OpeningFailsOnTheVersionOrTheSize) {
    struct Case {
        const char* name;
        std::uint8_t command;
        hidsim::Fault fault;
        QStringList shown;
    };
    const Case cases[] = {
        {"version unanswered",
         kVersionCommand,
         hidsim::Fault::NoAnswer,
         {"status: Читаю версию протокола", "box: Не соответствует число байт",
          "status: Не соответствует число байт", "box: Ошибка чтения версии протокола",
          "status: Ошибка чтения версии протокола"}},
        {"size with a wrong header",
         kSizeCommand,
         hidsim::Fault::WrongCommandEcho,
         {"status: Читаю версию протокола", "status: Считано успешно",
          "status: Читаю размер архива", "box: Ошибка чтения размера архива",
          "status: Ошибка чтения размера архива"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setUpInstrument(2, 0, 3);
        instrument().clearFaults();
        instrument().addFault({.fault = c.fault, .command = c.command, .count = 1});
        dialog.hide();
        open();
        EXPECT_EQ(host.shown, c.shown);
        EXPECT_EQ(dialog.Label8->text(), "");
        EXPECT_TRUE(dialog.isVisible());
    }
}

TEST_F(DownloadDialog, DownloadOfBothRecordSizesThroughTheModalDialog) {
    for (const auto& [major, minor] : {std::pair{1, 5}, std::pair{2, 0}}) {
        SCOPED_TRACE(major);
        setUpInstrument(major, minor, 25);
        ASSERT_TRUE(link.ConnectDevice());
        host.shown.clear();
        // The user presses "Скачать" once the dialog shows the instrument.
        host.onCleared = [this] { QTimer::singleShot(0, dialog.Button1, &QPushButton::click); };
        EXPECT_EQ(dialog.exec(), QDialog::Accepted); // the main window's "Скачать архив"
        const QStringList downloaded = {"status: Читаю размер архива",
                                        "status: Читаю архив:", "accept", "status: Готово"};
        EXPECT_EQ(host.shown, kIdentified + downloaded);
        expectArchiveOfInstrument(static_cast<std::uint8_t>(major),
                                  static_cast<std::uint8_t>(minor));
        EXPECT_EQ(dialog.Label8->text(), "Архив успешно принят");
        EXPECT_EQ(dialog.ProgressBar1->value(), 25);
        EXPECT_EQ(dialog.ProgressBar1->maximum(), 25);
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST_F(DownloadDialog, RequestFramesAndLittleEndianCellIndexes) {
    setUpInstrument(2, 0, 300);
    open();
    dialog.Button1->click();
    const std::vector<hidsim::Report>& requests = instrument().requests;
    ASSERT_EQ(requests.size(), 2u + 1u + 300u); // version, size; size again, then the cells
    const auto frame = [](const hidsim::Report& r, std::size_t n) {
        return std::vector<std::uint8_t>(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(n));
    };
    using Bytes = std::vector<std::uint8_t>;
    EXPECT_EQ(frame(requests[0], 5), (Bytes{0x3F, 0x03, 0x14, 0x92, 0x40}));
    EXPECT_EQ(frame(requests[1], 5), (Bytes{0x3F, 0x03, 0x30, 0x58, 0x62}));
    EXPECT_EQ(frame(requests[3], 7), (Bytes{0x3F, 0x05, 0x31, 0x00, 0x00, 0xD1, 0xD3}));
    EXPECT_EQ(frame(requests[3 + 258], 5), (Bytes{0x3F, 0x05, 0x31, 0x02, 0x01})); // cell 258
    expectArchiveOfInstrument(2, 0);
}

TEST_F(DownloadDialog, EmptyArchiveCompletes) {
    setUpInstrument(2, 0, 0);
    open();
    host.shown.clear();
    dialog.Button1->click();
    EXPECT_EQ(host.shown,
              QStringList({"status: Читаю размер архива", "box: Записей нет", "status: Записей нет",
                           "status: Читаю архив:", "accept", "status: Готово"}));
    EXPECT_EQ(dialog.Label8->text(), "Архив успешно принят");
    EXPECT_EQ(dialog.Label7->text(), "Размер архива: 0");
    EXPECT_EQ(host.archive.RecordCount, 0);
    EXPECT_EQ(host.archive.ProtocolMajor, 2);
    EXPECT_TRUE(host.archive.ArchiveDownloaded);
    EXPECT_EQ(host.archive.Records[0], Archive::Slot{}); // nothing of the previous archive
    EXPECT_EQ(dialog.ProgressBar1->value(), 0);
}

// Versions that the rule accepts but whose records the program cannot read: the user is told so
// plainly, no cell is asked for, nothing claims success, and the program's archive stays.
TEST_F(DownloadDialog, RecordsOfAnUnknownMajorAreRefusedWithoutTouchingTheArchive) {
    for (const auto& [major, minor] : {std::pair{3, 0}, std::pair{4, 0}, std::pair{0, 0}}) {
        SCOPED_TRACE(major);
        setUpInstrument(major, minor, 5);
        const Archive previous = host.archive;
        dialog.hide();
        open();
        EXPECT_EQ(host.shown, kIdentified);
        host.shown.clear();
        instrument().requests.clear();
        dialog.Button1->click();
        const QString refused =
            QStringLiteral("Записи версии протокола %1.%2 прочитать нельзя").arg(major).arg(minor);
        EXPECT_EQ(host.shown, QStringList({"box: " + refused, "status: " + refused, "restore"}));
        EXPECT_EQ(dialog.Label8->text(), refused);
        EXPECT_TRUE(instrument().requests.empty());
        EXPECT_EQ(host.archive, previous);
        EXPECT_TRUE(dialog.isVisible());
    }
}

TEST_F(DownloadDialog, MoreThan999RecordsDownloadsTheFirst999) {
    setUpInstrument(2, 0, 0);
    instrument().setReportedCount(1000); // cells without a record answer with sample records
    open();
    host.shown.clear();
    dialog.Button1->click();
    EXPECT_EQ(host.shown, QStringList({"status: Читаю размер архива", "box: Слишком много записей",
                                       "status: Слишком много записей",
                                       "status: Читаю архив:", "accept", "status: Готово"}));
    EXPECT_EQ(dialog.Label7->text(), "Размер архива: 1000");
    const std::vector<int> cells = requestedCells();
    ASSERT_EQ(cells.size(), 999u);
    EXPECT_EQ(cells.back(), 998);
    EXPECT_EQ(host.archive.RecordCount, 999);
    const std::vector<std::uint8_t> last = instrument().cellRecord(998);
    EXPECT_TRUE(std::equal(last.begin(), last.end(), host.archive.Records[998].begin()));
    EXPECT_EQ(dialog.ProgressBar1->maximum(), 999);
    EXPECT_EQ(dialog.ProgressBar1->value(), 999);
}

TEST_F(DownloadDialog, DamagedThirdCellLeavesTheArchiveAndTableAlone) {
    setUpInstrument(2, 0, 6);
    instrument().damageCell(2);
    const Archive previous = host.archive;
    open();
    host.shown.clear();
    dialog.Button1->click();
    EXPECT_EQ(host.shown, QStringList({"status: Читаю размер архива",
                                       "status: Читаю архив:", "box: Ошибка целостности ячейки 3",
                                       "box: Ошибка чтения ячейки3",
                                       "status: Ошибка чтения ячейки3", "restore"}));
    EXPECT_EQ(host.archive, previous);
    EXPECT_EQ(requestedCells(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(dialog.ProgressBar1->value(), 3);
    EXPECT_EQ(dialog.Label8->text(), "Прием данных! Подождите!!!");
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(DownloadDialog, DownloadAgainAfterAFailureStartsFromTheFirstCell) {
    setUpInstrument(1, 2, 10);
    instrument().addFault(
        {.fault = hidsim::Fault::NoAnswer, .command = kCellCommand, .skip = 5, .count = 1});
    const Archive previous = host.archive;
    open();
    host.shown.clear();
    dialog.Button1->click();
    EXPECT_EQ(
        host.shown.mid(2),
        QStringList({"box: Не соответствует число байт", "status: Не соответствует число байт",
                     "box: Ошибка чтения ячейки6", "status: Ошибка чтения ячейки6", "restore"}));
    EXPECT_EQ(host.archive, previous);

    instrument().requests.clear();
    instrument().setRecords(hidsim::sampleRecords(7)); // the instrument measured in between
    dialog.Button1->click();
    EXPECT_EQ(requestedCommands().front(), kSizeCommand); // the size again, not the version
    EXPECT_EQ(requestedCells(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    expectArchiveOfInstrument(1, 2);
    EXPECT_EQ(dialog.Label7->text(), "Размер архива: 7");
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(DownloadDialog, ProgressLabelsAndStatusPanelArePaintedWhileDownloading) {
    setUpInstrument(2, 0, 40);
    open();
    dialog.resize(500, 260);
    QCoreApplication::processEvents();
    PaintRecorder bar(dialog.ProgressBar1,
                      [this] { return QString::number(dialog.ProgressBar1->value()); });
    PaintRecorder state(dialog.Label8, [this] { return dialog.Label8->text(); });
    PaintRecorder status(host.statusPanel0, [this] { return host.statusPanel0->text(); });
    dialog.Button1->click(); // no event loop runs while the download goes on
    for (int position = 1; position <= 40; ++position)
        EXPECT_TRUE(bar.painted.contains(QString::number(position))) << position;
    EXPECT_TRUE(state.painted.contains("Прием данных! Подождите!!!"));
    EXPECT_TRUE(status.painted.contains("Читаю размер архива"));
    EXPECT_TRUE(status.painted.contains("Читаю архив:"));
}

TEST_F(DownloadDialog, CancelClosesTheDialogAndAReopeningIdentifiesAgain) {
    setUpInstrument(2, 0, 3);
    open();
    dialog.Button2->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(host.shown, kIdentified + QStringList{"restore"}); // the table shows its rows again
    EXPECT_EQ(host.archive.ProtocolMajor, 1);                    // untouched

    setUpInstrument(1, 7, 2); // another instrument's answers
    open();
    EXPECT_EQ(dialog.Label6->text(), "Версия протокола:1.7");
    EXPECT_EQ(dialog.Label7->text(), "Размер архива: 2");
    dialog.Button1->click();
    expectArchiveOfInstrument(1, 7);
}
