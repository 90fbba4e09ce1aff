#pragma once
// One opening of "Расчет S && V" over a tab of the open table, apart from its widgets: the
// letters offered, the mode, the letters checked, manual entry, the r and Sт boxes' checks and
// "Расчитать". The dialog (TForm3) shows it; `comload --stats` drives it from its options, so the
// two always compute and refuse alike.

#include "comload/core/strengthstats.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace comload {

// What the r and Sт boxes hold before anything was typed.
inline const QString kRBoxDefault = QStringLiteral("0,7");
inline const QString kStBoxDefault = QStringLiteral("0,00");

class StatsSession {
public:
    // The tab (1..6) decides the letters offered; a letter's group is every row of the table
    // that carries it, visited in `order` (file order when empty).
    StatsSession(const platform::dbf::Table& table, int tab, std::vector<std::int64_t> order = {});

    // The letters offered on opening; an error there ends the opening.
    const OfferedLetters& offered() const { return offered_; }

    void setMode(StatsMode mode) { mode_ = mode; }
    bool sectionMode() const { return mode_ == StatsMode::Section; }
    void setManualEntry(bool on) { manual_ = on; }

    // The letters checked, in list order, are given to each step below.
    // Letters checked: the Sт box afterwards (the S_T of the last letter's first row on the tab).
    QString checkLetters(const QString& letters, const QString& stBox);
    // Whether "Расчитать" may run: one letter for a section, four or more for a construction.
    bool enoughLetters(const QString& letters) const;

    // Leaving a box: its value checked, and kept for the calculation when valid.
    RCheck checkR(const QString& rBox);
    StCheck checkSt(const QString& letters, const QString& stBox);

    // "Расчитать": r (section only) and St checked, then the result over the checked letters.
    struct Calculation {
        enum class Stop { None, R, St } stop = Stop::None; // the box refused, or None
        QStringList messages; // every message shown, in order; a refused result's error last
        QString stBox;        // the Sт box afterwards
        std::optional<StatsResult> result; // a computed result (ok)
    };
    Calculation calculate(const QString& letters, const QString& rBox, const QString& stBox);

    // The row the main table shows after the dialog: the tab's first row on opening, the first
    // row of the last checked letter, after a result the first row of its group when the tab
    // shows it.
    std::optional<std::int64_t> currentRow() const { return currentRow_; }

private:
    StatsTable rows_;
    int tabMode_;
    OfferedLetters offered_;
    StatsMode mode_ = StatsMode::Section;
    bool manual_ = false;
    double r_ = kFixedR;
    double St_ = 0;
    std::optional<std::int64_t> currentRow_;
};

} // namespace comload
