/*
 * The "Расчет Sm и Vm" dialog lets the user check letters of the current tab and compute Sm and Vm
 * through a StatsSession. That session is built from the table, tab and row order that setTable
 * hands over, and is rebuilt at every opening from code. Section mode ("Участок") allows one
 * letter and construction mode ("Конструкция") several. The boxes r (Edit2) and St (Edit1) are
 * typed only with manual entry. The mode and both box texts are saved when the dialog hides. The
 * manual flags are kept per mode and saved at each toggle. Each box is checked when Enter is
 * pressed or when focus leaves it for another control.
 */
#include "comload/forms/tform3.h"

#include "comload/session/settingskey.h"
#include "platform/app/application.h"
#include "platform/settings/programsettings.h"
#include "platform/ui/dialogs.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

namespace comload {

namespace {

// V_MODE true means section mode. KP and ST hold the texts of the r and St boxes. KP_MAN and
// ST_MAN hold the manual-entry flag of section and of construction mode.
const QString kVMode = QStringLiteral("V_MODE");
const QString kKp = QStringLiteral("KP");
const QString kSt = QStringLiteral("ST");
const QString kKpMan = QStringLiteral("KP_MAN");
const QString kStMan = QStringLiteral("ST_MAN");
// The box about different dependencies is an error box of its own; the others say "Дополнение".
const QString kDependenciesCaption = QStringLiteral("Ошибка");

// A missing setting is written with the fallback first, so the settings then hold every key the
// dialog reads.
QString settingText(platform::ProgramSettings& settings, const QString& name,
                    const QString& fallback) {
    if (!settings.contains(name))
        settings.setText(name, fallback);
    return settings.text(name, fallback);
}

// A missing flag is stored as false and read back.
bool settingFlag(platform::ProgramSettings& settings, const QString& name) {
    if (!settings.contains(name))
        settings.setFlag(name, false);
    return settings.flag(name);
}

} // namespace

TForm3::TForm3(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Расчет Sm и Vm"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(457, 299);

    GroupBox1 = new QGroupBox(QStringLiteral("Исходные данные "), this);
    GroupBox1->setGeometry(8, 6, 217, 285);
    GroupBox1->setFocusPolicy(Qt::ClickFocus);
    RadioButton1 = new QRadioButton(QStringLiteral("Участок"), GroupBox1);
    RadioButton1->setGeometry(16, 24, 185, 22);
    RadioButton2 = new QRadioButton(QStringLiteral("Конструкция"), GroupBox1);
    RadioButton2->setGeometry(16, 48, 185, 22);
    CheckListBox1 = new QListWidget(GroupBox1);
    CheckListBox1->setGeometry(16, 78, 185, 193);

    // "&&" is how Qt shows a literal "&" in a title, since a single "&" marks a mnemonic.
    GroupBox2 = new QGroupBox(QStringLiteral("r && Sт"), this);
    GroupBox2->setGeometry(233, 6, 216, 124);
    Label1 = new QLabel(QStringLiteral("r"), GroupBox2);
    Label1->setGeometry(16, 28, 70, 22);
    Edit2 = new QLineEdit(GroupBox2);
    Edit2->setGeometry(96, 26, 104, 24);
    Label2 = new QLabel(QStringLiteral("Sт, МПа"), GroupBox2);
    Label2->setGeometry(16, 60, 70, 22);
    Edit1 = new QLineEdit(GroupBox2);
    Edit1->setGeometry(96, 58, 104, 24);
    // "Задать в ручную" and "Расчитать" below: the program's own spelling, kept as users know it.
    CheckBox1 = new QCheckBox(QStringLiteral("Задать в ручную"), GroupBox2);
    CheckBox1->setGeometry(16, 92, 185, 22);

    GroupBox3 = new QGroupBox(QStringLiteral("S && V"), this);
    GroupBox3->setGeometry(233, 136, 216, 155);
    auto* labelS = new QLabel(QStringLiteral("<b>S<sub>m</sub></b>"), GroupBox3);
    labelS->setGeometry(16, 26, 28, 24);
    Label5 = new QLabel(QStringLiteral("="), GroupBox3);
    Label5->setGeometry(46, 26, 160, 24);
    auto* labelV = new QLabel(QStringLiteral("<b>V<sub>m</sub></b>"), GroupBox3);
    labelV->setGeometry(16, 56, 28, 24);
    Label6 = new QLabel(QStringLiteral("="), GroupBox3);
    Label6->setGeometry(46, 56, 160, 40);
    Label6->setWordWrap(true);
    Label6->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label6->setContentsMargins(0, 4, 0, 0);
    Button1 = new QPushButton(QStringLiteral("Расчитать"), GroupBox3);
    Button1->setGeometry(16, 108, 185, 32);
    Button1->setAutoDefault(false); // Enter in a box checks it, it does not calculate

    // Checking a radio button or the check box from code runs its handler, as a click does.
    connect(RadioButton1, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RadioButton1Click();
    });
    // Unchecking fires toggled(false), which is ignored. Only the newly checked button runs its
    // handler.
    connect(RadioButton2, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RadioButton2Click();
    });
    connect(CheckBox1, &QCheckBox::toggled, this, &TForm3::CheckBox1Click);
    // itemChanged fires for flag changes as well as check changes, so changes made from code are
    // wrapped in QSignalBlocker.
    connect(CheckListBox1, &QListWidget::itemChanged, this, &TForm3::CheckListBox1ClickCheck);
    connect(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
    // A changed r or St (typed, or taken from the table) is not what the results were made of.
    for (QLineEdit* box : {Edit1, Edit2})
        connect(box, &QLineEdit::textChanged, this, &TForm3::clearResults);
    // The filter turns "." into "," in both boxes, handles Enter, and checks a box when focus
    // leaves it.
    Edit1->installEventFilter(this);
    Edit2->installEventFilter(this);
}

TForm3::~TForm3() = default;

// The table is not owned and is only read at the next opening, so setTable must come before show()
// and the table must outlive the dialog.
void TForm3::setTable(const platform::dbf::Table* table, int tab, std::vector<std::int64_t> order) {
    table_ = table;
    tab_ = tab;
    order_ = std::move(order);
}

bool TForm3::sectionMode() const {
    return RadioButton1->isChecked();
}
bool TForm3::manualEntry() const {
    return CheckBox1->isChecked();
}

// Checked letters are joined in list order. For example, items A, B and C with A and C checked
// give "AC".
QString TForm3::checkedLetters() const {
    QString letters;
    for (int i = 0; i < CheckListBox1->count(); ++i)
        if (CheckListBox1->item(i)->checkState() == Qt::Checked)
            letters += CheckListBox1->item(i)->text();
    return letters;
}

void TForm3::showError(const QString& text, const QString& caption) {
    platform::ui::dialogs().message(this, {text, caption, platform::ui::Icon::Error,
                                           static_cast<int>(platform::ui::Button::Ok)});
}

void TForm3::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show, such as a restore from minimised, keeps the dialog as it was. Only a
    // show from code reopens it.
    if (!event->spontaneous()) {
        platform::app::CentreOnScreen(*this);
        FormShow();
    }
}

void TForm3::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        FormHide();
}

// Opening: the letters of the tab, the mode and the boxes from the settings.
void TForm3::FormShow() {
    saved_filter = tabFilter(tab_);
    clearResults(); // another tab, other letters: the last results do not apply
    Button1->setEnabled(false);
    st_valid = false;
    kp_valid = false;

    // Checking a radio button runs its handler only when its state changes, so set_up below still
    // loads the boxes and the flag when the saved mode is already checked.
    platform::ProgramSettings settings(kSettingsProgram);
    if (settings.contains(kVMode)) {
        if (settings.flag(kVMode))
            RadioButton1->setChecked(true);
        else
            RadioButton2->setChecked(true);
    } else {
        // With no saved mode, section mode is used and saved.
        RadioButton1->setChecked(true);
        settings.setFlag(kVMode, true);
    }
    set_up();

    {
        // The list is cleared without running CheckListBox1ClickCheck, which would otherwise see
        // an empty list.
        const QSignalBlocker blocker(CheckListBox1);
        CheckListBox1->clear();
    }
    // With the list empty no letter holds the lock, so the first check later locks the others.
    single_locked = false;
    koeff_vis();

    // Without an open table session_ stays empty. The list then stays empty, and the calculation
    // and the St check do nothing.
    session_.reset();
    if (!table_ || !table_->isOpen())
        return;
    const OfferedLetters& offered = session_.emplace(*table_, tab_, order_).offered();
    {
        const QSignalBlocker blocker(CheckListBox1);
        for (QChar letter : offered.letters) {
            auto* item = new QListWidgetItem(QString(letter), CheckListBox1);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    }
    if (!offered.error.isEmpty()) {
        showError(offered.error, kDependenciesCaption);
        // The reject is queued so the dialog closes after showEvent has returned, not while it is
        // being shown. The letters stay filled until then.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
    }
}

// Closing: the mode and the boxes' texts are kept for the next opening.
void TForm3::FormHide() {
    // The manual flags are not saved here, because CheckBox1Click saves them at each toggle.
    platform::ProgramSettings settings(kSettingsProgram);
    settings.setFlag(kVMode, RadioButton1->isChecked());
    settings.setText(kSt, Edit1->text());
    settings.setText(kKp, Edit2->text());
}

void TForm3::set_up() {
    platform::ProgramSettings settings(kSettingsProgram);
    Edit2->setText(settingText(settings, kKp, kRBoxDefault));
    Edit1->setText(settingText(settings, kSt, kStBoxDefault));
    // The manual flag loaded is the one of the mode now checked: KP_MAN in section mode, ST_MAN
    // otherwise.
    setManualEntry(settingFlag(settings, sectionMode() ? kKpMan : kStMan));
}

void TForm3::setManualEntry(bool on) {
    // When the value is the same, no signal fires. Callers that need koeff_vis call it themselves.
    CheckBox1->setChecked(on); // runs CheckBox1Click when it changes
}

// Which boxes and labels can be used: r only in section mode with manual entry, St with manual
// entry in either mode.
void TForm3::koeff_vis() {
    // With manual entry, section mode enables both boxes and construction mode enables only St.
    // Without manual entry, neither box is enabled.
    const bool section = sectionMode();
    const bool manual = manualEntry();
    Edit2->setEnabled(section && manual);
    Edit1->setEnabled(manual);
    Label1->setEnabled(section);
    Label2->setEnabled(true);
}

// Every letter is unchecked and enabled, and the calculation waits for a new choice.
void TForm3::cl_check() {
    setAllItemsEnabled(true, false);
    Button1->setEnabled(false);
}

// Unless keepChecked is set, items are unchecked first. A checked item always stays enabled. For
// example, with enabled false and keepChecked true, checked A stays enabled and unchecked B is
// disabled.
void TForm3::setAllItemsEnabled(bool enabled, bool keepChecked) {
    const QSignalBlocker blocker(CheckListBox1);
    for (int i = 0; i < CheckListBox1->count(); ++i) {
        QListWidgetItem* item = CheckListBox1->item(i);
        if (!keepChecked)
            item->setCheckState(Qt::Unchecked);
        const bool on = enabled || item->checkState() == Qt::Checked;
        item->setFlags(on ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
    }
}

void TForm3::clearResults() {
    Label5->setText(QStringLiteral("="));
    Label6->setText(QStringLiteral("="));
}

// "Участок"
void TForm3::RadioButton1Click() {
    clearResults();
    // Only a real switch from construction mode drops the checked letters, since several may be
    // checked there.
    if (multipleChoice_) {
        multipleChoice_ = false;
        cl_check();
        single_locked = false;
    }
    koeff_vis();
    platform::ProgramSettings settings(kSettingsProgram);
    // Section mode takes its own manual flag, KP_MAN.
    setManualEntry(settingFlag(settings, kKpMan));
}

// "Конструкция"
void TForm3::RadioButton2Click() {
    clearResults();
    if (!multipleChoice_) {
        multipleChoice_ = true;
        cl_check();
        single_locked = false;
    }
    koeff_vis();
    if (RadioButton2->isChecked()) {
        platform::ProgramSettings settings(kSettingsProgram);
        setManualEntry(settingFlag(settings, kStMan));
    }
}

// "Задать в ручную"
void TForm3::CheckBox1Click() {
    clearResults();
    koeff_vis();
    platform::ProgramSettings settings(kSettingsProgram);
    settings.setFlag(sectionMode() ? kKpMan : kStMan, manualEntry());
}

// The handler assumes each call alternates check and uncheck in section mode. The first check runs
// setAllItemsEnabled(false, true), leaving only the checked letter enabled, and sets the lock.
// Unchecking it runs setAllItemsEnabled(true, true), re-enabling all letters and clearing the
// lock.
void TForm3::CheckListBox1ClickCheck() {
    clearResults();
    if (sectionMode()) {
        // At most one letter in section mode: the others are locked while one is checked.
        setAllItemsEnabled(single_locked, true);
        single_locked = !single_locked;
    }
    Button1->setEnabled(false);
    if (!session_)
        return;
    const QString letters = checkedLetters();
    // The session gives the St box text for the letters now checked, starting from the current
    // text.
    Edit1->setText(session().checkLetters(letters, Edit1->text()));
    Button1->setEnabled(session().enoughLetters(letters));
}

// Mode and manual flag are synced to the session before every use. session_ must hold a session,
// and each caller checks that first.
StatsSession& TForm3::session() {
    session_->setMode(sectionMode() ? StatsMode::Section : StatsMode::Construction);
    session_->setManualEntry(manualEntry());
    return *session_;
}

void TForm3::check_st() {
    st_valid = false;
    if (!session_)
        return;
    // The box takes the check's text even when the check fails. The message box comes before the
    // result is stored.
    const StCheck check = session().checkSt(checkedLetters(), Edit1->text());
    Edit1->setText(check.boxText);
    if (!check.message.isEmpty())
        showError(check.message, kStatsCaption);
    st_valid = check.valid;
}

void TForm3::check_kp() {
    // With no session, r is checked on its own, using only the manual flag.
    const RCheck check = session_ ? session().checkR(Edit2->text())
                                  : comload::check_kp(manualEntry(), Edit2->text());
    if (!check.message.isEmpty())
        showError(check.message, kStatsCaption);
    kp_valid = check.valid;
}

// "Расчитать": results of an earlier calculation never stay beside a refused one.
void TForm3::Button1Click() {
    clearResults();
    if (!session_)
        return;
    const StatsSession::Calculation calculation =
        session().calculate(checkedLetters(), Edit2->text(), Edit1->text());
    Edit1->setText(calculation.stBox);
    for (const QString& message : calculation.messages)
        showError(message, kStatsCaption);
    // A stop at r leaves r invalid. Only a calculation without any stop leaves St valid, and focus
    // goes to the box that stopped it.
    kp_valid = calculation.stop != StatsSession::Calculation::Stop::R;
    st_valid = calculation.stop == StatsSession::Calculation::Stop::None;
    if (calculation.stop == StatsSession::Calculation::Stop::R)
        Edit2->setFocus();
    else if (calculation.stop == StatsSession::Calculation::Stop::St)
        Edit1->setFocus();
    // With no result, both labels keep the "=" set by clearResults.
    if (calculation.result) {
        Label5->setText(calculation.result->SmText);
        Label6->setText(calculation.result->VmText);
    }
}

// An invalid St keeps focus in its box. The result tells the caller whether it may go on.
bool TForm3::Edit1Exit() {
    check_st();
    if (!st_valid)
        Edit1->setFocus();
    return st_valid;
}

bool TForm3::Edit2Exit() {
    check_kp();
    if (!kp_valid)
        Edit2->setFocus();
    return kp_valid;
}

// Both boxes use this handler. A typed "." becomes "," and is consumed. Enter runs the St check
// whichever box has focus, and when St is valid, focus moves to GroupBox1, whose ClickFocus policy
// lets it take focus. Other keys return false and reach the box.
bool TForm3::Edit1KeyPress(QLineEdit* edit, QKeyEvent* key) {
    if (key->text() == QLatin1String(".")) {
        edit->insert(QStringLiteral(","));
        return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        check_st();
        if (st_valid)
            GroupBox1->setFocus(); // leaving the r box checks it
        return true;
    }
    return false;
}

bool TForm3::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && (edit == Edit1 || edit == Edit2)) {
        if (event->type() == QEvent::KeyPress)
            return Edit1KeyPress(edit, static_cast<QKeyEvent*>(event));
        // Focus lost while the dialog is hidden or closing runs no check.
        if (event->type() == QEvent::FocusOut && isVisible()) {
            // Leaving the box for another control checks it, once the focus has moved; losing
            // the window to a message box or another window does not.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                QMetaObject::invokeMethod(
                    this,
                    [this, edit] {
                        // The queued call may run after the dialog has closed, so visibility is
                        // checked again.
                        if (isVisible())
                            edit == Edit1 ? Edit1Exit() : Edit2Exit();
                    },
                    Qt::QueuedConnection);
        }
    }
    // The event still goes on to the box after the filter's own handling.
    return QDialog::eventFilter(watched, event);
}

} // namespace comload
