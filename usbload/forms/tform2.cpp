#include "usbload/forms/tform2.h"

#include "usbload/core/download.h"
#include "usbload/forms/downloadhost.h"
#include "usbload/session/deviceworker.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace usbload {

namespace {

constexpr int kStatusFontPixels = 20;
// The progress bar moves at most this often (ms): some 50 times a second, as often as a person
// sees it move, however many records a second the instrument gives.
constexpr qint64 kProgressIntervalMs = 20;
const QString kDownloadText = QStringLiteral("Скачать");
const QString kDownloadAgainText = QStringLiteral("Скачать снова");
const QString kCancelText = QStringLiteral("Отмена");
const QString kCloseText = QStringLiteral("Закрыть");

} // namespace

TForm2::TForm2(DeviceWorker& device, DownloadHost& host, QWidget* parent)
    : QDialog(parent), device_(device), host_(host) {
    setObjectName(QStringLiteral("Form2"));
    setModal(true);
    setWindowTitle(QStringLiteral("Прием данных"));

    QFont statusFont = font();
    statusFont.setPixelSize(kStatusFontPixels);
    const auto label = [this](const QString& name, const QString& text = {}) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        return l;
    };
    Label1 = label(QStringLiteral("Label1"), QStringLiteral("Статус:"));
    Label8 = label(QStringLiteral("Label8"));
    Label1->setFont(statusFont);
    Label8->setFont(statusFont);
    Label8->setWordWrap(true); // a refusal may be longer than the dialog is wide
    Label2 = label(QStringLiteral("Label2"), QStringLiteral("Тип прибора:"));
    Label5 = label(QStringLiteral("Label5"));
    Label3 = label(QStringLiteral("Label3"), QStringLiteral("Версия:"));
    Label6 = label(QStringLiteral("Label6"));
    Label4 = label(QStringLiteral("Label4"), QStringLiteral("Количество измерений:"));
    Label7 = label(QStringLiteral("Label7"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setValue(0);
    Button1 = new QPushButton(kDownloadText, this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAutoDefault(false);
    Button2 = new QPushButton(kCancelText, this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);

    auto* status = new QHBoxLayout;
    status->addWidget(Label1, 0, Qt::AlignTop);
    status->addWidget(Label8, 1);
    auto* values = new QGridLayout;
    values->setColumnStretch(1, 1);
    values->addWidget(Label2, 0, 0);
    values->addWidget(Label5, 0, 1);
    values->addWidget(Label3, 1, 0);
    values->addWidget(Label6, 1, 1);
    values->addWidget(Label4, 2, 0);
    values->addWidget(Label7, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(status);
    layout->addSpacing(8);
    layout->addLayout(values);
    layout->addSpacing(8);
    layout->addWidget(ProgressBar1);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setMinimumSize(440, 240);

    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
    connectWorker();
}

TForm2::~TForm2() = default;

// The worker's signals come queued, in the order the sequence showed them.
void TForm2::connectWorker() {
    DeviceWorker* worker = &device_;
    connect(worker, &DeviceWorker::messageAsked, this, [this](const QString& text) {
        moveProgressBar();
        host_.showMessage(text);
        device_.answer(true);
    });
    connect(worker, &DeviceWorker::prepareAsked, this,
            [this] { device_.answer(host_.prepareDownload()); });
    connect(worker, &DeviceWorker::statusShown, this, [this](const QString& text) {
        moveProgressBar();
        host_.setStatus(text);
    });
    connect(worker, &DeviceWorker::instrumentOpened, this, &TForm2::FormShow);
    connect(worker, &DeviceWorker::instrumentTypeShown, this,
            [this](const QString& text) { setLabel(Label5, text); });
    connect(worker, &DeviceWorker::versionShown, this,
            [this](const QString& text) { setLabel(Label6, text); });
    connect(worker, &DeviceWorker::sizeShown, this,
            [this](const QString& text) { setLabel(Label7, text); });
    connect(worker, &DeviceWorker::stateShown, this,
            [this](const QString& text) { setLabel(Label8, text); });
    connect(worker, &DeviceWorker::progressMaximumShown, this, [this](int maximum) {
        // A range of 0 .. 0 would turn the bar into a busy indicator: an empty archive shows an
        // empty bar instead.
        ProgressBar1->setMaximum(std::max(maximum, 1));
        moveProgressBar();
    });
    connect(worker, &DeviceWorker::progressShown, this, &TForm2::showProgress);
    connect(worker, &DeviceWorker::downloadAsked, this, [this](Identification identified) {
        // A refused version offers no download; without the count, "Скачать" reads it again.
        setButtons(kDownloadText, identified != Identification::VersionRefused,
                   identified == Identification::Ready ? kCancelText : kCloseText);
        // The table's rows are emptied only while the dialog is still open for a download.
        if (identified == Identification::Ready && isVisible())
            host_.clearTableTexts();
        awaitUser();
    });
    connect(worker, &DeviceWorker::againAsked, this, [this](const QString& failure, bool canRetry) {
        moveProgressBar();
        host_.restoreTableTexts();
        if (canRetry)
            Label8->setText(QStringLiteral("Прием прерван.\n") + failure);
        setButtons(kDownloadAgainText, canRetry, kCloseText);
        awaitUser();
    });
    connect(worker, &DeviceWorker::archiveDownloaded, this,
            [this](const std::shared_ptr<const Archive>& archive) {
                if (!isVisible())
                    return; // abandoned as it completed
                moveProgressBar();
                busy_ = false; // the main window closes the dialog as it takes the archive
                host_.acceptDownloadedArchive(*archive);
            });
    connect(worker, &DeviceWorker::finished, this, [this] {
        running_ = false;
        awaiting_ = false;
        busy_ = false;
        emit ended();
    });
}

bool TForm2::Start() {
    if (running_ || device_.running())
        return false;
    running_ = true;
    device_.start();
    return true;
}

void TForm2::Execute() {
    if (!Start())
        return;
    QEventLoop loop;
    bool woken = false;
    const auto wake = [&] {
        woken = true;
        loop.quit();
    };
    connect(this, &TForm2::ended, &loop, wake);
    connect(this, &QDialog::finished, &loop, wake);
    connect(&device_, &DeviceWorker::instrumentOpened, &loop, wake);
    while (running_) {
        woken = false;
        // The open dialog is modal and takes the user's input; without it nobody's is taken.
        loop.exec(isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
        if (!woken)
            break; // the application is quitting
    }
}

void TForm2::Abandon() {
    if (!running_)
        return;
    device_.stop();
    busy_ = false;
    if (isVisible())
        reject();
}

void TForm2::closeEvent(QCloseEvent* event) {
    // A running transaction cannot be interrupted; the dialog closes itself when the download has
    // completed.
    if (busy_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TForm2::FormShow() {
    for (QLabel* value : {Label5, Label6, Label7, Label8})
        value->clear();
    ProgressBar1->setValue(0);
    progress_.reset();
    // "Скачать" waits for the instrument to be identified.
    setButtons(kDownloadText, false, kCancelText);
    Button2->setEnabled(false);
    busy_ = true;
    show();
}

void TForm2::awaitUser() {
    busy_ = false;
    if (!isVisible()) {
        device_.answer(false); // closed meanwhile
        return;
    }
    awaiting_ = true;
}

void TForm2::Button1Click() {
    if (!awaiting_ || !Button1->isEnabled())
        return;
    awaiting_ = false;
    busy_ = true;
    // Nothing can be pressed while the cells are read: the buttons say so.
    Button1->setEnabled(false);
    Button2->setEnabled(false);
    device_.answer(true);
}

void TForm2::setButtons(const QString& download, bool downloadEnabled, const QString& close) {
    Button1->setText(download);
    Button1->setEnabled(downloadEnabled);
    Button2->setText(close);
    Button2->setEnabled(true);
}

// Every text is painted as it comes, as the status panel is: a person may read each.
void TForm2::setLabel(QLabel* label, const QString& text) {
    label->setText(text);
    if (label->isVisible())
        label->repaint();
    moveProgressBar();
}

// The progress bar moves at a steady rate: moving and painting it for each of a thousand records
// cost more than reading them. The first and the last step are always shown, the others when the
// bar has stood still long enough; a step not shown yet is shown with the next text.
void TForm2::showProgress(int position) {
    progress_ = position;
    if (position <= 0 || position >= ProgressBar1->maximum() || !progressMoved_.isValid() ||
        progressMoved_.hasExpired(kProgressIntervalMs))
        moveProgressBar();
}

void TForm2::moveProgressBar() {
    if (!progress_)
        return;
    ProgressBar1->setValue(*progress_);
    if (ProgressBar1->isVisible())
        ProgressBar1->repaint();
    progress_.reset();
    progressMoved_.start();
}

void TForm2::done(int result) {
    // Esc does not end a transaction either.
    if (busy_ && result != Accepted)
        return;
    // Closed without a completed download: the main table shows its archive again.
    if (result != Accepted)
        host_.restoreTableTexts();
    if (awaiting_) {
        awaiting_ = false;
        device_.answer(false);
    }
    QDialog::done(result);
}

void TForm2::Button2Click() {
    reject();
}

} // namespace usbload
