#include "usbload/forms/tform2.h"

#include "usbload/core/download.h"
#include "usbload/forms/downloadhost.h"
#include "usbload/link/hidtransport.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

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

// The dialog's widgets and the main window's status panel 0 as a download sees them; it is also
// the reporter of the download, so that every status text is painted at once. The progress bar
// moves at a steady rate: moving and painting it for each of a thousand records cost more than
// reading them.
class TForm2::View final : public DownloadView, public LinkReporter {
public:
    View(TForm2& form, DownloadHost& host) : form_(form), host_(host) {}

    DownloadHost& host() { return host_; }

    void setInstrumentType(const QString& text) override { setLabel(form_.Label5, text); }
    void setVersionText(const QString& text) override { setLabel(form_.Label6, text); }
    void setSizeText(const QString& text) override { setLabel(form_.Label7, text); }
    void setState(const QString& text) override { setLabel(form_.Label8, text); }
    void setProgressMaximum(int maximum) override {
        // A range of 0 .. 0 would turn the bar into a busy indicator: an empty archive shows an
        // empty bar instead.
        form_.ProgressBar1->setMaximum(std::max(maximum, 1));
        paint();
    }
    void setProgress(int position) override {
        // The first and the last step are always shown, the others when the bar has stood still
        // long enough; a step not shown yet is shown with whatever is painted next.
        progress_ = position;
        if (position <= 0 || position >= form_.ProgressBar1->maximum() ||
            !progressMoved_.isValid() || progressMoved_.hasExpired(kProgressIntervalMs))
            paint();
    }
    void acceptArchive(Archive archive) override {
        host_.acceptDownloadedArchive(std::move(archive));
    }

    void showMessage(const QString& text) override { host_.showMessage(text); }
    void setStatus(const QString& text) override {
        host_.setStatus(text);
        paint();
    }

private:
    void setLabel(QLabel* label, const QString& text) {
        label->setText(text);
        paint();
    }

    // Paints what has changed, the main window's status bar included, without taking the user's
    // input: the download keeps the dialog busy, yet the user watches it move.
    void paint() {
        if (progress_) {
            form_.ProgressBar1->setValue(*progress_);
            progress_.reset();
            progressMoved_.start();
        }
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

    TForm2& form_;
    DownloadHost& host_;
    std::optional<int> progress_; // a step the bar does not show yet
    QElapsedTimer progressMoved_;
};

TForm2::TForm2(HidTransport& link, DownloadHost& host, QWidget* parent)
    : QDialog(parent), link_(link), view_(std::make_unique<View>(*this, host)) {
    setObjectName(QStringLiteral("Form2"));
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
}

TForm2::~TForm2() = default;

void TForm2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Identify once the dialog is on the screen; not when it is merely restored.
    if (!event->spontaneous()) {
        Button1->setEnabled(false); // until the instrument is identified
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                FormShow();
        });
    }
}

void TForm2::closeEvent(QCloseEvent* event) {
    // A running download cannot be interrupted; the dialog closes itself when it has completed.
    if (downloading_ && event->spontaneous()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TForm2::FormShow() {
    for (QLabel* value : {Label5, Label6, Label7, Label8})
        value->clear();
    ProgressBar1->setValue(0);
    // "Скачать" waits for the instrument to be identified.
    setButtons(kDownloadText, false, kCancelText);
    const Identification identified = IdentifyInstrument(link_, *view_, *view_, version_);
    // A refused version offers no download; without the count, "Скачать" reads it again.
    setButtons(kDownloadText, identified != Identification::VersionRefused,
               identified == Identification::Ready ? kCancelText : kCloseText);
    // The table's rows are emptied only while the dialog is still open for a download.
    if (identified == Identification::Ready && isVisible())
        view_->host().clearTableTexts();
}

void TForm2::Button1Click() {
    if (downloading_ || !Button1->isEnabled())
        return;
    downloading_ = true;
    // Nothing can be pressed while the cells are read: the buttons say so.
    Button1->setEnabled(false);
    Button2->setEnabled(false);
    const DownloadEnd end = DownloadArchive(link_, *view_, *view_, version_);
    downloading_ = false;
    if (end.completed)
        return;
    view_->host().restoreTableTexts();
    if (end.canRetry)
        Label8->setText(QStringLiteral("Прием прерван.\n") + end.failure);
    setButtons(kDownloadAgainText, end.canRetry, kCloseText);
}

void TForm2::setButtons(const QString& download, bool downloadEnabled, const QString& close) {
    Button1->setText(download);
    Button1->setEnabled(downloadEnabled);
    Button2->setText(close);
    Button2->setEnabled(true);
}

void TForm2::done(int result) {
    // Closed without a completed download: the main table shows its archive again.
    if (result != Accepted)
        view_->host().restoreTableTexts();
    QDialog::done(result);
}

void TForm2::Button2Click() {
    reject();
}

} // namespace usbload
