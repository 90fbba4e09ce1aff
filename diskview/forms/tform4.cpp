/*
 * Shows a setup guide of four steps, one step at a time: a text box and an animated picture for
 * the current step, a button to go to the next step and a box to stop showing the guide. The step
 * texts come from a fixed table, and the third step is replaced off Windows desktops. Every show
 * starts again at step 0. The button moves forward one step and closes the dialog after the last
 * step. Ticking the box sets StartFlag to "2" and saves it only if the "Start" key already exists.
 * Form4 points to the instance while it lives.
 */
#include "diskview/forms/tform4.h"

#include "diskview/forms/programstate.h"
#include "diskview/forms/windowsupport.h"
#include "platform/app/application.h"
#include "platform/settings/programsettings.h"
#include "platform/ui/dialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QMovie>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <algorithm>
#include <iterator>

namespace diskview {

TForm4* Form4 = nullptr;

namespace {

constexpr int kClientWidth = 752;
constexpr int kClientHeight = 486;

// The steps: the lines of each text box, exactly as shown, and the picture beside them.
const GuideStep kWindowsSteps[TForm4::kSteps] = {
    {"Подключите USB \n"
     "кабель к прибору",
     "conn.gmm"},
    {"Нажмите кнопку\n"
     "\"РЕЖИМ\" для \n"
     "включения \n"
     "прибора.",
     "power.gmm"},
    // "хотитете", "виберите": the guide's own spelling, as users know it.
    {"В окне \"Как вы \n"
     "хотитете \n"
     "использовать \n"
     "данный диск?\"\n"
     "виберите \n"
     "вариант \"С \n"
     "проигрывателем \n"
     "CD/DVD\"\n"
     "и нажмите \n"
     "\"Далее\".",
     "sd.gmm"},
    {"Запустите \n"
     "программу \n"
     "\"ЛАНТЕРА\"\n"
     "В Меню \"Файл\" \n"
     "выберите \n"
     "пункт\n"
     "\"Открыть \n"
     "архив в \n"
     "приборе\"",
     "open.gmm"},
};

// A Linux desktop asks nothing: it mounts the disk and its file manager shows it.
const GuideStep kLinuxDiskStep = {"Диск прибора \n"
                                  "появится в \n"
                                  "файловом \n"
                                  "менеджере и \n"
                                  "в папке \n"
                                  "/media/<имя>/\n"
                                  "<метка диска>.\n"
                                  "Если он не \n"
                                  "подключился \n"
                                  "сам, щелкните \n"
                                  "по его значку.",
                                  "mount.gmm"};

#ifdef Q_OS_WIN
// Decides at build time which third step GuideSteps gets.
constexpr bool kWindowsDesktop = true;
#else
constexpr bool kWindowsDesktop = false;
#endif

// All four text boxes get the same geometry; showStep keeps only one of them visible.
QPlainTextEdit* makeMemo(const GuideStep& step, QWidget* parent) {
    auto* memo = new QPlainTextEdit(QString::fromUtf8(step.text), parent);
    memo->setReadOnly(true);
    memo->setFrameShape(QFrame::NoFrame);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lines break only at the step text's own newlines.
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setFocusPolicy(Qt::NoFocus);
    // The viewport paints no background, so the dialog's white shows through behind the text.
    memo->viewport()->setAutoFillBackground(false);
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(21);
    font.setItalic(true);
    memo->setFont(font);
    memo->setGeometry(440, 80, 300, 340);
    return memo;
}

} // namespace

// Copies the four Windows steps, and off a Windows desktop replaces step index 2 with the disk
// step.
std::array<GuideStep, TForm4::kSteps> GuideSteps(bool windowsDesktop) {
    std::array<GuideStep, TForm4::kSteps> steps;
    std::copy(std::begin(kWindowsSteps), std::end(kWindowsSteps), steps.begin());
    if (!windowsDesktop)
        steps[2] = kLinuxDiskStep;
    return steps;
}

TForm4::TForm4(QWidget* parent) : QDialog(parent), steps_(GuideSteps(kWindowsDesktop)) {
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("ЗОРБЕЛ"));
    setFixedSize(kClientWidth, kClientHeight);
    // Both Window and Base are white, so the dialog and the text boxes share one background.
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Base, Qt::white);
    setPalette(white);

    Image1 = new QLabel(this);
    Image1->setGeometry(16, 40, 401, 405);
    Image1->setScaledContents(true);
    Image2 = new QLabel(this);
    Image2->setGeometry(470, 12, 265, 57);
    Image2->setPixmap(LogoPicture());

    Memo1 = makeMemo(steps_[0], this);
    Memo2 = makeMemo(steps_[1], this);
    Memo3 = makeMemo(steps_[2], this);
    Memo4 = makeMemo(steps_[3], this);
    // The order must match steps_, because showStep makes visible the box whose index equals the
    // step.
    memos_ = {Memo1, Memo2, Memo3, Memo4};

    SpeedButton1 = new QPushButton(QStringLiteral("Дальше"), this);
    SpeedButton1->setFlat(true);
    SpeedButton1->setGeometry(640, 440, 95, 32);
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    SpeedButton1->setLayoutDirection(Qt::RightToLeft); // the glyph right of the caption
    SpeedButton1->setAutoDefault(false);
    connect(SpeedButton1, &QPushButton::clicked, this, &TForm4::SpeedButton1Click);

    CheckBox1 = new QCheckBox(QStringLiteral("Больше не показывать"), this);
    CheckBox1->setLayoutDirection(Qt::RightToLeft); // the text left of the box
    CheckBox1->setGeometry(440, 446, 190, 22);
    connect(CheckBox1, &QCheckBox::clicked, this, &TForm4::CheckBox1Click);

    // The destructor clears Form4 only while it still points to this instance, so a newer instance
    // is not unset by an older one.
    Form4 = this;
}

TForm4::~TForm4() {
    if (Form4 == this)
        Form4 = nullptr;
}

void TForm4::showEvent(QShowEvent* event) {
    // The dialog is centred before it appears, and then starts again at step 0.
    platform::app::CentreOnScreen(*this);
    FormShow();
    QDialog::showEvent(event);
}

void TForm4::FormShow() {
    // Resets the caption, which the last step may have changed to "Закрыть".
    SpeedButton1->setText(QStringLiteral("Далее"));
    showStep(0);
}

void TForm4::SpeedButton1Click() {
    // With kSteps at 4: at x = 2 the click shows step 3 and, since 3 + 1 == 4, the caption becomes
    // "Закрыть"; at x = 3 the next click closes the dialog.
    if (x + 1 >= kSteps) {
        close();
        return;
    }
    showStep(x + 1);
    if (x + 1 == kSteps)
        SpeedButton1->setText(QStringLiteral("Закрыть"));
}

void TForm4::CheckBox1Click() {
    // Unticking the box changes nothing, so StartFlag keeps "2" for the rest of the run.
    if (!CheckBox1->isChecked())
        return;
    StartFlag = QStringLiteral("2");
    // Only an existing value is changed; the key itself is not created here.
    platform::ProgramSettings settings(QStringLiteral("diskview"));
    if (settings.contains(QStringLiteral("Start")))
        settings.setText(QStringLiteral("Start"), StartFlag);
}

QString TForm4::pictureFile() const {
    // Empty while no picture is loaded, for example after a failed load.
    return movie_ ? movie_->fileName() : QString();
}

void TForm4::showStep(int step) {
    // x and the visible text box change even when the picture then fails to load.
    x = step;
    for (int i = 0; i < kSteps; ++i)
        memos_[i]->setVisible(i == step);

    const QString name = QString::fromLatin1(steps_[step].picture);
    // The old movie is detached from the label before it is deleted, so the label never holds a
    // deleted movie.
    if (movie_) {
        Image1->setMovie(nullptr);
        delete movie_;
        movie_ = nullptr;
    }
    // The "gif" format is given explicitly, since the picture files have the .gmm suffix.
    auto* movie = new QMovie(GuidePicturePath(name), "gif", this);
    // An invalid picture leaves movie_ null and the label empty, and the user gets a message
    // naming the file.
    if (!movie->isValid()) {
        delete movie;
        Image1->clear();
        platform::ui::fail(this, QStringLiteral("Не удалось загрузить рисунок \"%1\".").arg(name));
        return;
    }
    movie_ = movie;
    Image1->setMovie(movie_);
    movie_->start();
}

} // namespace diskview
