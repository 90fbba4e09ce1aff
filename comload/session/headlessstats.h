#pragma once
// "Расчет S && V" without a window, for a laboratory's scripts:
//   comload TABLE.db --stats section|construction --groups A[,B,…] [--tab 1..6] [--r R] [--st ST]
// computes as "Расчитать" would on that tab (default: the first tab the window shows for the
// table) with those letters checked, and prints the dialog's result texts after "Sm " and "Vm ":
//   Sm =16,34 МПа
//   Vm =65,4%
// --r or --st switch manual entry on with that text (a "." is read as ","); the other box then
// holds what the dialog would show: "0,7" for r, the S_T of the last letter's first row for St.
// Every refusal of the dialog is its message on stderr with exit status 1; a message that the
// dialog shows without stopping the calculation goes to stderr as well, and the results follow.

#include <QString>
#include <QTextStream>

namespace comload {

struct StatsBatch {
    QString table;
    QString mode;   // "section" or "construction"
    QString groups; // "A" or "A,B,C,D"
    QString tab;    // "1".."6"; empty: the first tab shown
    QString r;      // typed r; empty: not typed
    QString st;     // typed St; empty: not typed

    bool requested() const { return !mode.isEmpty(); }
};

// A usage fault of the statistics options (mode, letters, tab), or an empty text.
QString checkStatsBatch(const StatsBatch& batch);

// 0 on success, 1 on any refusal.
int RunStats(const StatsBatch& batch, QTextStream& out, QTextStream& err);

} // namespace comload
