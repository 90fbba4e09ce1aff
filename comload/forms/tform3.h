#pragma once
// "Расчет Sm и Vm": Sm and Vm of a section ("Участок": one letter) or of a construction
// ("Конструкция": four letters or more) over the rows of the open table that carry the letters.
// The main window gives its table, the tab shown and the table's order; the dialog offers the
// letters found on that tab, computes each letter over every row of the table that carries it,
// reads r and St (typed, or fixed and from the table) and shows the results. Nothing is written
// into the table. Its settings are V_MODE, KP, ST, KP_MAN, ST_MAN.

#include "comload/session/statssession.h"

#include <QDialog>
#include <cstdint>
#include <optional>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;

namespace comload {

class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);
    ~TForm3() override;

    // What the main window gives before showing the dialog: its open table, the tab shown
    // (1..6, whose filter "MODE=0" or "MODE=1" decides the letters offered) and the order in
    // which the table's rows are visited (file order when empty), every row of the table.
    void setTable(const platform::dbf::Table* table, int tab, std::vector<std::int64_t> order = {});
    // Given back to the main table after the dialog: its filter (always the one it had) and the
    // row the dialog left current (the first row of the tab after opening; after a calculation
    // the first row of the last group computed when the tab shows it).
    QString savedFilter() const { return saved_filter; }
    std::optional<std::int64_t> currentRow() const {
        return session_ ? session_->currentRow() : std::nullopt;
    }

    // Components.
    QGroupBox* GroupBox1 = nullptr;       // "Исходные данные "
    QRadioButton* RadioButton1 = nullptr; // "Участок"
    QRadioButton* RadioButton2 = nullptr; // "Конструкция"
    QListWidget* CheckListBox1 = nullptr;
    QGroupBox* GroupBox2 = nullptr; // "r && Sт"
    QLabel* Label1 = nullptr;       // "r"
    QLineEdit* Edit2 = nullptr;     // r
    QLabel* Label2 = nullptr;       // "Sт, МПа"
    QLineEdit* Edit1 = nullptr;     // Sт
    QCheckBox* CheckBox1 = nullptr; // "Задать в ручную"
    QGroupBox* GroupBox3 = nullptr; // "S && V"
    QLabel* Label5 = nullptr;       // Sm result
    QLabel* Label6 = nullptr;       // Vm result
    QPushButton* Button1 = nullptr; // "Расчитать"

    // Handlers.
    void FormShow();
    void FormHide();
    void RadioButton1Click(); // "Участок"
    void RadioButton2Click(); // "Конструкция"
    void CheckListBox1ClickCheck();
    void CheckBox1Click(); // "Задать в ручную"
    bool Edit1Exit();      // leaving the Sт box; false when its value was refused
    bool Edit2Exit();      // leaving the r box; false when its value was refused
    bool Edit1KeyPress(QLineEdit* edit, QKeyEvent* key); // both boxes; true when handled
    void Button1Click();                                 // "Расчитать"

    void set_up();
    void koeff_vis();
    void cl_check();
    void check_st();
    void check_kp();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool sectionMode() const;
    bool manualEntry() const;
    QString checkedLetters() const;
    void setAllItemsEnabled(bool enabled, bool keepChecked);
    void setManualEntry(bool on);
    // Sm and Vm back to "=": what is shown never belongs to other letters, boxes or a tab.
    void clearResults();
    void showError(const QString& text, const QString& caption);
    // The session with the mode and manual entry the dialog shows.
    StatsSession& session();

    const platform::dbf::Table* table_ = nullptr;
    int tab_ = 1;
    std::vector<std::int64_t> order_;
    std::optional<StatsSession> session_; // while a table is given

    QString saved_filter;
    bool st_valid = false;
    bool kp_valid = false;
    bool single_locked = false;
    bool multipleChoice_ = false; // the list's choice mode: single in section mode
};

} // namespace comload
