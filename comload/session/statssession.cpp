/*
 * Backs the statistics dialog and the command line with one object. It holds a StatsTable over the
 * table's rows, the tab's mode and the r and Sт values last accepted, and passes them to the
 * strengthstats checks and calculations. checkR and checkSt keep values only when the checks yield
 * them, so calculate works with what was last accepted. currentRow_ follows the letters checked
 * and, after a result, the group's first row.
 */
#include "comload/session/statssession.h"

namespace comload {

// The initialisers rely on the members' declaration order: offered_ and currentRow_ are computed
// from rows_ and tabMode_, which are set before them.
StatsSession::StatsSession(const platform::dbf::Table& table, int tab,
                           std::vector<std::int64_t> order)
    : rows_(table, std::move(order)), tabMode_(tabMode(tab)),
      offered_(offeredLetters(rows_, tabMode_)), currentRow_(rows_.firstRow(tabMode_)) {}

QString StatsSession::checkLetters(const QString& letters, const QString& stBox) {
    if (!letters.isEmpty())
        currentRow_ = rows_.locate(letters.back(), tabMode_);
    return stBoxAfterCheck(rows_, tabMode_, letters, stBox);
}

bool StatsSession::enoughLetters(const QString& letters) const {
    // A section is computed from one letter; a construction needs at least kMinConstructionGroups
    // letters.
    return sectionMode() ? letters.size() >= 1 : letters.size() >= kMinConstructionGroups;
}

RCheck StatsSession::checkR(const QString& rBox) {
    const RCheck check = check_kp(manual_, rBox);
    if (check.valid)
        r_ = check.r;
    return check;
}

StCheck StatsSession::checkSt(const QString& letters, const QString& stBox) {
    const StCheck check = check_st(rows_, tabMode_, manual_, letters, stBox);
    // St_ takes any value the check yields, whether or not the check marks the box as valid.
    if (check.st)
        St_ = *check.st;
    return check;
}

StatsSession::Calculation StatsSession::calculate(const QString& letters, const QString& rBox,
                                                  const QString& stBox) {
    Calculation calculation;
    calculation.stBox = stBox;
    // r is checked only for a section: the construction calculation takes no r.
    if (sectionMode()) {
        const RCheck r = checkR(rBox);
        if (!r.message.isEmpty())
            calculation.messages << r.message;
        if (!r.valid) {
            calculation.stop = Calculation::Stop::R;
            return calculation;
        }
    }
    const StCheck st = checkSt(letters, stBox);
    calculation.stBox = st.boxText;
    if (!st.message.isEmpty())
        calculation.messages << st.message;
    if (!st.valid) {
        calculation.stop = Calculation::Stop::St;
        return calculation;
    }
    // With no letters there is nothing to compute: the result stays empty, Stop is None, and the
    // messages are only those from the checks.
    if (letters.isEmpty())
        return calculation;
    StatsResult result =
        sectionMode() ? calc_uch(rows_, letters.front(), St_, r_) : calc_const(rows_, letters, St_);
    if (!result.ok()) {
        calculation.messages << result.error;
        return calculation;
    }
    // The group's first row stays current when the tab's filter shows it.
    const QChar last = letters.back();
    const std::vector<std::int64_t> group = rows_.group(last);
    // locate gives the group's first row only when the tab's filter shows it; otherwise the tab's
    // first row becomes current.
    if (!group.empty() && rows_.locate(last, tabMode_) == group.front())
        currentRow_ = group.front();
    else
        currentRow_ = rows_.firstRow(tabMode_);
    calculation.result = std::move(result);
    return calculation;
}

} // namespace comload
