/*
 * The download dialog builds its fixed layout once, then starts the receive session each time it
 * has been shown, and turns the session's view callbacks into label texts, bar positions, message
 * boxes and the dialog's result. "Cancel" and Escape only tell the session. A close or a done()
 * call through this class stops it first. Finish(true) may first write image() to a .bin file the
 * user picks.
 */
#include "comload/forms/tform2.h"

#include "comload/core/imageorigin.h"
#include "platform/app/application.h"
#include "platform/ui/dialogs.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

namespace comload {

namespace {
constexpr int kClientWidth = 492;
constexpr int kClientHeight = 333;
} // namespace

// With only a title and a minimise button, the title bar offers no way to close the dialog.
TForm2::TForm2(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMinimizeButtonHint),
      session(*this) {
    setWindowTitle(QStringLiteral("Передача данных"));
    setModal(true);
    setFixedSize(kClientWidth, kClientHeight);

    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("Подождите, идет поиск прибора ..."), this);
    QFont bold = Label1->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    Label1->setFont(bold);
    Label1->setAlignment(Qt::AlignCenter);
    layout->addWidget(Label1);

    // Each bar runs from 0 to 100 and starts at 0. QProgressBar ignores a position outside that
    // range, so ShowProgress must pass 0..100.
    const auto addBar = [&](QLabel*& title, QProgressBar*& bar, const QString& text) {
        title = new QLabel(text, this);
        bar = new QProgressBar(this);
        bar->setRange(0, 100);
        bar->setValue(0);
        layout->addWidget(title);
        layout->addWidget(bar);
    };
    addBar(Label2, ProgressBar1, QStringLiteral("Архив базовых"));
    addBar(Label3, ProgressBar2, QStringLiteral("Архив индивидуальных"));
    addBar(Label4, ProgressBar3, QStringLiteral("СКО индивидуальных зависимостей"));

    GroupBox1 = new QGroupBox(QStringLiteral("Информация"), this);
    auto* info = new QGridLayout(GroupBox1);
    // Titles go in column 0 and values in column 1. Column 1 stretches, so long type, version or
    // count texts get the spare width.
    const auto addRow = [&](int row, QLabel*& title, QLabel*& value, const QString& text) {
        title = new QLabel(text, GroupBox1);
        value = new QLabel(GroupBox1);
        info->addWidget(title, row, 0);
        info->addWidget(value, row, 1);
    };
    addRow(0, Label5, Label8, QStringLiteral("Тип прибора:"));
    addRow(1, Label6, Label9, QStringLiteral("Версия ПО:"));
    addRow(2, Label7, Label10, QStringLiteral("Количество записей:"));
    info->setColumnStretch(1, 1);
    layout->addWidget(GroupBox1);

    Label11 = new QLabel(this);
    Label11->setAlignment(Qt::AlignCenter);
    layout->addWidget(Label11);
    layout->addStretch(1);

    auto* bottom = new QHBoxLayout;
    // The box is never shown, but Finish still reads it. FormShow unchecks it at every opening.
    CheckBox1 = new QCheckBox(QStringLiteral("Сохранить двоичный файл"), this);
    CheckBox1->setVisible(false);
    Button1 = new QPushButton(QStringLiteral("Cancel"), this);
    // Without auto-default, Enter does not press "Cancel".
    Button1->setAutoDefault(false);
    bottom->addWidget(CheckBox1);
    bottom->addStretch(1);
    bottom->addWidget(Button1);
    bottom->addStretch(1);
    layout->addLayout(bottom);
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
}

TForm2::~TForm2() = default;

void TForm2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    platform::app::CentreOnScreen(*this);
    // After the window has appeared: the first "V" and its timer belong to the shown dialog.
    QTimer::singleShot(0, this, [this] {
        // A dialog closed before this queued call runs starts no session.
        if (isVisible())
            FormShow();
    });
}

// The check box and the title are reset on each opening, before the session starts.
void TForm2::FormShow() {
    CheckBox1->setChecked(false);
    setWindowTitle(QStringLiteral("Передача данных"));
    session.Start();
}

void TForm2::Button1Click() {
    session.Cancel();
}

void TForm2::FormClose() {
    session.Stop();
}

void TForm2::closeEvent(QCloseEvent* event) {
    FormClose();
    QDialog::closeEvent(event);
}

void TForm2::reject() {
    Button1Click();
}

// Finish ends the dialog through QDialog::done by qualified name, so this Stop runs only for
// endings that come through this override.
void TForm2::done(int result) {
    FormClose();
    QDialog::done(result);
}

void TForm2::ShowStatus(const QString& text) {
    Label1->setText(text);
    Label1->adjustSize();
}

void TForm2::ShowSearch(const QString& text) {
    Label11->setText(text);
    // repaint() paints at once, even while the event loop is not running between port probes.
    Label11->repaint();
}

// bar must be 0, 1 or 2, matching the three bars in their order.
void TForm2::ShowProgress(int bar, int position) {
    QProgressBar* bars[] = {ProgressBar1, ProgressBar2, ProgressBar3};
    bars[bar]->setValue(position);
}

// The first count sections are shown and the rest hidden. For example, count 2 shows "Архив
// базовых" and "Архив индивидуальных" and hides the third.
void TForm2::ShowBars(int count) {
    const std::pair<QLabel*, QProgressBar*> bars[] = {
        {Label2, ProgressBar1}, {Label3, ProgressBar2}, {Label4, ProgressBar3}};
    for (int i = 0; i < kSectionCount; ++i) {
        bars[i].first->setVisible(i < count);
        bars[i].second->setVisible(i < count);
    }
}

void TForm2::ShowInstrument(const QString& type, const QString& version) {
    Label8->setText(type);
    Label9->setText(version);
}

void TForm2::ShowCount(const QString& text) {
    Label10->setText(text);
}

void TForm2::ShowError(const QString& text, const QString& caption) {
    platform::ui::Message message;
    message.text = text;
    message.caption = caption;
    message.icon = platform::ui::Icon::Error;
    platform::ui::dialogs().message(this, message);
}

void TForm2::Finish(bool ok) {
    // A failed or cancelled download is rejected without offering the save.
    if (!ok) {
        QDialog::done(QDialog::Rejected);
        return;
    }
    // The hidden save: a failed write leaves the dialog open, as any file error would.
    if (CheckBox1->isChecked() && !SaveImage())
        return;
    QDialog::done(QDialog::Accepted);
}

// A cancelled file dialog counts as success, so the download is still accepted without a file. A
// write error is shown and returns false.
bool TForm2::SaveImage() {
    platform::ui::FileRequest request;
    request.filter = QStringLiteral("Двоичные файлы|*.bin");
    request.defaultExtension = QStringLiteral("bin");
    const std::optional<QString> path = platform::ui::saveFileName(this, request);
    if (!path)
        return true;
    if (const QString failed = writeReceivedImage(*path, image()); !failed.isEmpty()) {
        platform::ui::fail(this, failed);
        return false;
    }
    return true;
}

} // namespace comload
