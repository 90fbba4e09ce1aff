// The download dialog "Прием данных" against the simulated ЗОРБЕЛ.04 behind the fake hidapi, driven
// as a user drives it: the dialog is opened, "Скачать" is pressed. The main window is a recording
// stand-in that keeps an archive of its own, as the program's main window does. The device worker
// runs the instrument's side on its own thread; a test waits, its event loop running, until the
// worker waits for the user or has ended.

#include "usbload/forms/downloadhost.h"
#include "usbload/forms/tform2.h"
#include "usbload/session/deviceworker.h"
#include "usbload/tests/simulatedinstrument.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPaintEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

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

    bool prepareDownload() override { return true; }
    void showMessage(const QString& text) override { shown << "box: " + text; }
    // As the main window's panel, painted at once.
    void setStatus(const QString& text) override {
        shown << "status: " + text;
        statusPanel0->setText(text);
        if (statusPanel0->isVisible())
            statusPanel0->repaint();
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

// With ZORB_SCREENSHOTS set to a folder, the dialog's look is saved there for a person to check.
void saveScreenshot(QWidget& widget, const QString& name) {
    const QString folder = qEnvironmentVariable("ZORB_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QCoreApplication::processEvents(); // the layout follows the texts set last
    widget.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

const QStringList kIdentified = {"status: Читаю версию протокола", "status: Считано успешно",
                                 "status: Читаю размер архива", "status: Считано успешно", "clear"};

constexpr std::uint8_t kVersionCommand = 0x14;
constexpr std::uint8_t kSizeCommand = 0x30;
constexpr std::uint8_t kCellCommand = 0x31;

const QString kConnected = QStringLiteral("status: Устройство ЗОРБЕЛ.04 успешно подключено");

// Waits, the event loop running, until the worker waits for the user or has ended.
bool settle(TForm2& dialog) {
    return QTest::qWaitFor([&] { return dialog.idle(); }, 20000);
}

class DownloadDialog : public SimulatedInstrumentTest {
protected:
    DownloadDialog() {
        bus.plug();
        host.dialog = &dialog;
        host.resize(600, 60);
        host.show();
    }
    ~DownloadDialog() override {
        if (dialog.isVisible() && !dialog.Button2->isEnabled())
            ADD_FAILURE() << "the dialog is still busy";
        close();
    }

    // "Скачать архив": the worker connects, the dialog opens and identifies the instrument. What
    // `host.shown` then holds starts with the identification.
    void open() {
        close();
        host.shown.clear();
        ASSERT_TRUE(dialog.Start());
        ASSERT_TRUE(settle(dialog));
        ASSERT_EQ(host.shown.value(0), kConnected);
        host.shown.removeFirst();
    }

    // The dialog closed as the user closes it, and the sequence ended.
    void close() {
        if (dialog.isVisible())
            dialog.reject();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !dialog.running(); }, 20000));
    }

    // "Скачать" (or "Скачать снова"), and the download until the dialog waits again or closed.
    void download() {
        dialog.Button1->click();
        ASSERT_TRUE(settle(dialog));
    }

    // The dialog opened anew on the instrument as it is now, then "Скачать" pressed: what the
    // download shows and asks is all that `host.shown` and the requests then hold.
    void reopenAndDownload() {
        open();
        host.shown.clear();
        instrument().requests.clear();
        download();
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
    usbload::DeviceSession device;
    TForm2 dialog{device.worker(), host, &host};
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
            EXPECT_TRUE(dialog.Button1->isEnabled());
            EXPECT_EQ(dialog.Button2->text(), "Отмена");
        } else {
            EXPECT_EQ(host.shown, QStringList({"status: Читаю версию протокола",
                                               "box: Не соответствует версия протокола",
                                               "box: Ошибка чтения версии протокола",
                                               "status: Ошибка чтения версии протокола"}));
            for (QLabel* empty : {dialog.Label5, dialog.Label7})
                EXPECT_EQ(empty->text(), "");
            EXPECT_EQ(dialog.Label8->text(), "Не соответствует версия протокола");
            // A refused version offers no download: "Скачать" asks the instrument nothing.
            EXPECT_FALSE(dialog.Button1->isEnabled());
            EXPECT_EQ(dialog.Button2->text(), "Закрыть");
            dialog.Button1->click();
            dialog.Button1Click();
            EXPECT_EQ(requestedCommands(), std::vector<std::uint8_t>{kVersionCommand});
            EXPECT_EQ(host.shown.size(), 4);
            saveScreenshot(dialog, QStringLiteral("download-version-refused"));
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
        bool canDownload; // "Скачать" reads the count again; without a version it cannot
    };
    const Case cases[] = {
        {"version unanswered",
         kVersionCommand,
         hidsim::Fault::NoAnswer,
         {"status: Читаю версию протокола", "box: Не соответствует число байт",
          "status: Не соответствует число байт", "box: Ошибка чтения версии протокола",
          "status: Ошибка чтения версии протокола"},
         false},
        {"size with a wrong header",
         kSizeCommand,
         hidsim::Fault::WrongCommandEcho,
         {"status: Читаю версию протокола", "status: Считано успешно",
          "status: Читаю размер архива", "box: Ошибка чтения размера архива",
          "status: Ошибка чтения размера архива"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setUpInstrument(2, 0, 3);
        instrument().clearFaults();
        instrument().addFault({.fault = c.fault, .command = c.command, .count = 1});
        open();
        EXPECT_EQ(host.shown, c.shown);
        EXPECT_EQ(dialog.Label8->text(), c.shown.back().mid(8)) << "the state says what failed";
        EXPECT_EQ(dialog.Button1->isEnabled(), c.canDownload);
        EXPECT_EQ(dialog.Button2->text(), "Закрыть");
        EXPECT_TRUE(dialog.isVisible());
    }
    // The count read again by "Скачать" lets the download go on.
    download();
    expectArchiveOfInstrument(2, 0);
}

TEST_F(DownloadDialog, DownloadOfBothRecordSizesThroughTheModalDialog) {
    for (const auto& [major, minor] : {std::pair{1, 5}, std::pair{2, 0}}) {
        SCOPED_TRACE(major);
        setUpInstrument(major, minor, 25);
        host.shown.clear();
        // The user presses "Скачать" once the dialog shows the instrument.
        host.onCleared = [this] {
            EXPECT_TRUE(dialog.isModal() && dialog.isVisible());
            QTimer::singleShot(0, dialog.Button1, &QPushButton::click);
        };
        dialog.Execute(); // the main window's "Скачать архив"
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_FALSE(dialog.running());
        const QStringList downloaded = {"status: Читаю размер архива",
                                        "status: Читаю архив:", "accept", "status: Готово"};
        EXPECT_EQ(host.shown, QStringList{kConnected} + kIdentified + downloaded);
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
    download();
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
    download();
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
        open();
        EXPECT_EQ(host.shown, kIdentified);
        host.shown.clear();
        instrument().requests.clear();
        download();
        const QString refused =
            QStringLiteral("Записи версии протокола %1.%2 прочитать нельзя").arg(major).arg(minor);
        EXPECT_EQ(host.shown, QStringList({"box: " + refused, "status: " + refused, "restore"}));
        EXPECT_EQ(dialog.Label8->text(), refused);
        EXPECT_FALSE(dialog.Button1->isEnabled()) << "trying again cannot help";
        EXPECT_EQ(dialog.Button2->text(), "Закрыть");
        EXPECT_TRUE(instrument().requests.empty());
        EXPECT_EQ(host.archive, previous);
        EXPECT_TRUE(dialog.isVisible());
    }
}

// An instrument holding more than an archive takes: the first 999 records are read, and the end
// says which were read and which stay on the instrument, also when a cell was left out as well.
TEST_F(DownloadDialog, MoreThan999RecordsDownloadsTheFirst999AndSaysWhatStayed) {
    struct Case {
        int reported;
        int damagedCell; // -1: none
        QString box;
    };
    const Case cases[] = {
        {1000, -1,
         "Архив принят не полностью: принято измерений 999 из 1000.\n"
         "Считаны измерения 1–999; измерения 1000 остались в приборе: архив вмещает не более 999."},
        {1203, 4,
         "Архив принят не полностью: принято измерений 998 из 1203.\n"
         "Пропущены ячейки с ошибкой целостности: 5.\n"
         "Считаны измерения 1–999; измерения 1000–1203 остались в приборе: архив вмещает не "
         "более 999."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reported);
        setUpInstrument(2, 0, 0);
        instrument().setReportedCount(c.reported); // cells without a record answer sample records
        if (c.damagedCell >= 0)
            instrument().damageCell(c.damagedCell);
        reopenAndDownload();
        EXPECT_EQ(host.shown,
                  QStringList({"status: Читаю размер архива", "box: Слишком много записей",
                               "status: Слишком много записей", "status: Читаю архив:", "accept",
                               "status: Архив принят не полностью", "box: " + c.box}));
        EXPECT_EQ(dialog.Label7->text(), QStringLiteral("Размер архива: %1").arg(c.reported));
        EXPECT_EQ(dialog.Label8->text(), "Архив принят не полностью");
        const std::vector<int> cells = requestedCells();
        ASSERT_EQ(cells.size(), c.damagedCell >= 0 ? 1000u : 999u); // a damaged cell twice
        EXPECT_EQ(cells.back(), 998);
        EXPECT_EQ(host.archive.RecordCount, c.damagedCell >= 0 ? 998 : 999);
        const std::vector<std::uint8_t> last = instrument().cellRecord(998);
        EXPECT_TRUE(std::equal(last.begin(), last.end(),
                               host.archive.Records[host.archive.RecordCount - 1].begin()));
        EXPECT_EQ(dialog.ProgressBar1->maximum(), 999);
        EXPECT_EQ(dialog.ProgressBar1->value(), 999);
    }
}

// A damaged cell is asked for once more. Still damaged, it is left out, the other records are
// taken, and the end names every cell left out instead of claiming success; a cell that reads
// well the second time leaves nothing to say.
TEST_F(DownloadDialog, DamagedCellsAreReadOnceMoreThenLeftOut) {
    struct Case {
        const char* name;
        std::vector<int> damaged; // cell indexes, damaged for good
        int damagedOnce;          // a cell damaged at the first reading only; -1: none
        std::vector<int> cells;   // the cells asked for, in order
        QStringList end;
    };
    const Case cases[] = {
        {"third cell of ten",
         {2},
         -1,
         {0, 1, 2, 2, 3, 4, 5, 6, 7, 8, 9},
         {"status: Архив принят не полностью",
          "box: Архив принят не полностью: принято измерений 9 из 10.\n"
          "Пропущены ячейки с ошибкой целостности: 3."}},
        {"several, in runs",
         {0, 4, 5, 6, 9},
         -1,
         {0, 0, 1, 2, 3, 4, 4, 5, 5, 6, 6, 7, 8, 9, 9},
         {"status: Архив принят не полностью",
          "box: Архив принят не полностью: принято измерений 5 из 10.\n"
          "Пропущены ячейки с ошибкой целостности: 1, 5–7, 10."}},
        {"damaged once", {}, 2, {0, 1, 2, 2, 3, 4, 5, 6, 7, 8, 9}, {"status: Готово"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        instrument().clearFaults();
        setUpInstrument(2, 0, 10);
        for (int cell : c.damaged)
            instrument().damageCell(cell);
        if (c.damagedOnce >= 0)
            instrument().damageCell(c.damagedOnce, 1);
        reopenAndDownload();

        EXPECT_EQ(host.shown,
                  QStringList({"status: Читаю размер архива", "status: Читаю архив:", "accept"}) +
                      c.end);
        EXPECT_EQ(requestedCells(), c.cells);
        EXPECT_EQ(dialog.Label8->text(),
                  c.damaged.empty() ? "Архив успешно принят" : "Архив принят не полностью");
        // The archive holds every other record in order, and it may be saved.
        const Archive& a = host.archive;
        EXPECT_TRUE(a.ArchiveDownloaded);
        ASSERT_EQ(a.RecordCount, 10 - c.damaged.size());
        std::size_t slot = 0;
        for (int cell = 0; cell < 10; ++cell) {
            if (std::find(c.damaged.begin(), c.damaged.end(), cell) != c.damaged.end())
                continue;
            const std::vector<std::uint8_t> expected = instrument().cellRecord(cell);
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), a.Records[slot++].begin()))
                << "cell " << cell;
        }
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST_F(DownloadDialog, DownloadAgainAfterAFailureStartsFromTheFirstCell) {
    setUpInstrument(1, 2, 10);
    instrument().addFault(
        {.fault = hidsim::Fault::NoAnswer, .command = kCellCommand, .skip = 5, .count = 1});
    const Archive previous = host.archive;
    open();
    host.shown.clear();
    download();
    EXPECT_EQ(
        host.shown.mid(2),
        QStringList({"box: Не соответствует число байт", "status: Не соответствует число байт",
                     "box: Ошибка чтения ячейки6", "status: Ошибка чтения ячейки6", "restore"}));
    EXPECT_EQ(host.archive, previous);
    // The dialog says that the download stopped and why, and offers to try again or to close.
    EXPECT_EQ(dialog.Label8->text(), "Прием прерван.\nОшибка чтения ячейки6");
    EXPECT_EQ(dialog.ProgressBar1->value(), 6);
    EXPECT_TRUE(dialog.Button1->isEnabled());
    EXPECT_EQ(dialog.Button1->text(), "Скачать снова");
    EXPECT_TRUE(dialog.Button2->isEnabled());
    EXPECT_EQ(dialog.Button2->text(), "Закрыть");
    EXPECT_TRUE(dialog.isVisible());
    saveScreenshot(dialog, QStringLiteral("download-stopped"));

    instrument().requests.clear();
    instrument().setRecords(hidsim::sampleRecords(7)); // the instrument measured in between
    download();
    EXPECT_EQ(requestedCommands().front(), kSizeCommand); // the size again, not the version
    EXPECT_EQ(requestedCells(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    expectArchiveOfInstrument(1, 2);
    EXPECT_EQ(dialog.Label7->text(), "Размер архива: 7");
    EXPECT_FALSE(dialog.isVisible());
}

// The labels and the status panel are painted at every change. The progress bar moves as often as
// a person sees it move, not at each of the records (painting it for each cost more than reading
// them): its steps are at least 20 ms apart, and its last step is shown.
TEST_F(DownloadDialog, ProgressLabelsAndStatusPanelArePaintedWhileDownloading) {
    constexpr int kRecords = 999;
    setUpInstrument(2, 0, kRecords);
    open();
    dialog.resize(500, 260);
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    std::vector<std::pair<qint64, int>> moves; // when the bar was painted at a new step, and where
    PaintRecorder bar(dialog.ProgressBar1, [&] {
        const int value = dialog.ProgressBar1->value();
        if (moves.empty() || moves.back().second != value)
            moves.emplace_back(clock.elapsed(), value);
        return QString::number(value);
    });
    PaintRecorder state(dialog.Label8, [this] { return dialog.Label8->text(); });
    PaintRecorder status(host.statusPanel0, [this] { return host.statusPanel0->text(); });
    PaintRecorder buttons(dialog.ProgressBar1, [this] {
        return dialog.Button1->isEnabled() || dialog.Button2->isEnabled() ? "enabled" : "disabled";
    });
    clock.start();
    download(); // the worker reads the cells, the window's event loop runs meanwhile
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back().second, kRecords);
    for (std::size_t i = 1; i + 1 < moves.size(); ++i) {
        EXPECT_LT(moves[i - 1].second, moves[i].second);
        if (i > 1) { // the first step may follow the bar's emptying at once
            EXPECT_GE(moves[i].first - moves[i - 1].first, 19) << moves[i].second;
        }
    }
    EXPECT_TRUE(state.painted.contains("Прием данных! Подождите!!!"));
    EXPECT_TRUE(status.painted.contains("Читаю размер архива"));
    EXPECT_TRUE(status.painted.contains("Читаю архив:"));
    // Nothing can be pressed while the cells are read, and the buttons show it.
    EXPECT_FALSE(buttons.painted.isEmpty());
    EXPECT_FALSE(buttons.painted.contains("enabled"));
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
    EXPECT_EQ(dialog.Button1->text(), "Скачать");
    EXPECT_EQ(dialog.Button2->text(), "Отмена");
    EXPECT_EQ(dialog.Label7->text(), "Размер архива: 2");
    download();
    expectArchiveOfInstrument(1, 7);
}

// The instrument is asked on the worker's thread alone, the search included, and the window's
// thread stays free: its timers tick while the cells are read, and it handles an event posted to it
// while a transaction is open (the transaction waits for it). No timer or posted event of the
// window can run inside a transaction, which the old download on the window's thread allowed.
TEST_F(DownloadDialog, TheInstrumentIsAskedOffTheWindowsThreadWhoseEventLoopRunsMeanwhile) {
    constexpr int kRecords = 300;
    setUpInstrument(2, 0, kRecords);
    QThread* const window = QThread::currentThread();
    std::mutex mutex;
    std::set<const QThread*> askers; // the threads that called hidapi
    std::set<std::string> functions;
    std::atomic<int> cellWrites = 0;
    std::atomic<bool> windowHandledPostedEvent = false;
    bool handledDuringTransaction = false;
    bus.callObserver = [&](std::string_view function) {
        {
            const std::lock_guard lock(mutex);
            askers.insert(QThread::currentThread());
            functions.emplace(function);
        }
        if (function == "hid_write" && ++cellWrites == kRecords / 2) {
            QMetaObject::invokeMethod(
                &host, [&] { windowHandledPostedEvent = true; }, Qt::QueuedConnection);
            QElapsedTimer waited;
            waited.start();
            while (!windowHandledPostedEvent && !waited.hasExpired(10000))
                QThread::msleep(1);
            handledDuringTransaction = windowHandledPostedEvent;
        }
    };
    int ticksWhileReading = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        EXPECT_EQ(QThread::currentThread(), window);
        if (cellWrites > 0 && cellWrites < kRecords)
            ++ticksWhileReading;
    });
    tick.start();
    open();
    download();
    tick.stop();
    bus.callObserver = nullptr;

    expectArchiveOfInstrument(2, 0);
    EXPECT_EQ(askers, std::set<const QThread*>{&device.thread()});
    EXPECT_FALSE(askers.contains(window));
    EXPECT_EQ(functions, (std::set<std::string>{"hid_enumerate", "hid_open", "hid_write",
                                                "hid_read_timeout"}));
    EXPECT_TRUE(handledDuringTransaction);
    EXPECT_GT(ticksWhileReading, 0);
}

// An instrument pulled out while its cells are read: the dialog says what any failed cell says
// (the link's text, then the cell's), offers to try again, and the program's archive stays. The
// handle is closed, so "Скачать снова" searches again: without the instrument it says so and offers
// to try again; with an instrument plugged in anew it identifies it (another version here) and
// downloads its archive.
TEST_F(DownloadDialog, AnInstrumentUnpluggedDuringTheDownloadEndsItAndIsFoundWhenPluggedAgain) {
    setUpInstrument(2, 0, 20);
    bus.device(0).unplugAfterCells = 5;
    const Archive previous = host.archive;
    open();
    host.shown.clear();
    download();
    EXPECT_EQ(host.shown, QStringList({"status: Читаю размер архива",
                                       "status: Читаю архив:", "box: Ошибка отправки",
                                       "status: Ошибка отправки", "box: Ошибка чтения ячейки6",
                                       "status: Ошибка чтения ячейки6", "restore"}));
    EXPECT_EQ(dialog.Label8->text(), "Прием прерван.\nОшибка чтения ячейки6");
    EXPECT_EQ(dialog.Button1->text(), "Скачать снова");
    EXPECT_TRUE(dialog.Button2->isEnabled());
    EXPECT_EQ(host.archive, previous);
    EXPECT_EQ(bus.liveHandles, 0);

    host.shown.clear();
    download();
    EXPECT_EQ(host.shown, QStringList({"box: Устройство не обнаружено",
                                       "status: Устройство не обнаружено", "restore"}));
    EXPECT_EQ(dialog.Label8->text(), "Прием прерван.\nУстройство не обнаружено");
    EXPECT_TRUE(dialog.Button1->isEnabled());
    EXPECT_TRUE(dialog.isVisible());

    bus.replug(0).instrument.setProtocol(1, 3);
    host.shown.clear();
    download();
    EXPECT_EQ(host.shown.mid(0, 6),
              QStringList({kConnected, "status: Читаю версию протокола", "status: Считано успешно",
                           "status: Читаю размер архива", "status: Считано успешно",
                           "status: Читаю размер архива"}));
    EXPECT_EQ(dialog.Label6->text(), "Версия протокола:1.3");
    expectArchiveOfInstrument(1, 3);
    EXPECT_FALSE(dialog.isVisible());
}
