/*
 * Runs the statistics dialog's calculation from the command line. checkStatsBatch checks the
 * options on their own. RunStats repeats that check, then walks the dialog's steps in order: open
 * the table, check its generation, pick a shown tab, get the offered letters and check the chosen
 * ones. It then fills the r and St boxes as the dialog would, runs check_kp and check_st, and
 * prints Sm and Vm. A refusal gives 1.
 */
#include "comload/forms/headlessstats.h"

#include "comload/core/generations.h"
#include "comload/core/strengthstats.h"
#include "comload/core/tablecommands.h"

#include <QRegularExpression>
#include <algorithm>

namespace comload {

namespace {

const QString kSection = QStringLiteral("section");
const QString kConstruction = QStringLiteral("construction");

// The letters as the list holds them: one capital each, in alphabetical order.
std::optional<QString> parseLetters(const QString& groups) {
    // The pattern rejects empty text, lower case and stray commas; sorting then brings repeats
    // side by side. Example: "C,A" gives "AC"; "B,A,B" gives "ABB" and is refused.
    static const QRegularExpression kLetters(QStringLiteral("^[A-Z](,[A-Z])*$"));
    if (!kLetters.match(groups).hasMatch())
        return std::nullopt;
    QString letters = groups;
    letters.remove(QLatin1Char(','));
    std::sort(letters.begin(), letters.end());
    for (qsizetype i = 1; i < letters.size(); ++i)
        if (letters[i] == letters[i - 1])
            return std::nullopt;
    return letters;
}

// The dialog's boxes hold a decimal comma, so a typed "0.8" becomes "0,8" before the same checks
// run on it.
QString typed(QString text) {
    return text.replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace

QString checkStatsBatch(const StatsBatch& batch) {
    if (batch.mode != kSection && batch.mode != kConstruction)
        return QStringLiteral("--stats: section или construction");
    if (batch.table.isEmpty())
        return QStringLiteral("--stats: нужна таблица");
    if (!parseLetters(batch.groups))
        return QStringLiteral("--groups: буквы A..Z через запятую, без повторов");
    if (!batch.tab.isEmpty()) {
        bool ok = false;
        const int tab = batch.tab.toInt(&ok);
        if (!ok || tab < 1 || tab > 6)
            return QStringLiteral("--tab: номер вкладки от 1 до 6");
    }
    return {};
}

int RunStats(const StatsBatch& batch, QTextStream& out, QTextStream& err) {
    const auto refuse = [&err](const QString& text) {
        err << text << Qt::endl;
        return 1;
    };
    // Once this check passes, parseLetters(batch.groups) holds a value, which the dereference
    // further down relies on.
    if (const QString fault = checkStatsBatch(batch); !fault.isEmpty())
        return refuse(fault);

    platform::dbf::Table table;
    if (const platform::dbf::Status opened = openMeasurementTable(table, batch.table); !opened)
        return refuse(openFailureText(opened));
    if (const Generation& stored = generationOfTable(table); !stored.statistics)
        return refuse(
            QStringLiteral("Расчет S и V не выполняется для таблиц %1").arg(stored.name));
    const StatsTable rows(table);

    const std::vector<int> tabs = shownTabs(table);
    if (tabs.empty())
        return refuse(QStringLiteral("В таблице нет измерений"));
    // An absent --tab picks the first shown tab; a given one, already limited to 1..6, must also
    // be among the tabs shown for this table.
    const int tab = batch.tab.isEmpty() ? tabs.front() : batch.tab.toInt();
    if (std::find(tabs.begin(), tabs.end(), tab) == tabs.end())
        return refuse(QStringLiteral("Вкладка %1 не показана для этой таблицы").arg(tab));
    const int mode = tabMode(tab);

    // Opening the dialog.
    const OfferedLetters offered = offeredLetters(rows, mode);
    if (!offered.error.isEmpty())
        return refuse(offered.error);

    // The letters checked.
    const QString letters = *parseLetters(batch.groups);
    for (QChar letter : letters)
        if (!offered.letters.contains(letter))
            return refuse(
                QStringLiteral("Буква %1 не предлагается на вкладке %2").arg(letter).arg(tab));
    const bool section = batch.mode == kSection;
    if (section && letters.size() != 1)
        return refuse(QStringLiteral("Для участка отмечается одна буква"));
    if (!section && letters.size() < kMinConstructionGroups)
        return refuse(QStringLiteral("Для конструкции отмечается не менее %1 букв")
                          .arg(kMinConstructionGroups));

    // The boxes as the dialog holds them once the letters are checked and the values typed.
    const bool manual = !batch.r.isEmpty() || !batch.st.isEmpty();
    // Without --r and --st the boxes keep the dialog's defaults: r "0,7", and the St that the
    // dialog fills in after the letters are checked, starting from "0,00". Giving either option
    // makes the check manual.
    const QString rBox = batch.r.isEmpty() ? QStringLiteral("0,7") : typed(batch.r);
    const QString stBox = batch.st.isEmpty()
                              ? stBoxAfterCheck(rows, mode, letters, QStringLiteral("0,00"))
                              : typed(batch.st);

    // "Расчитать".
    double r = kFixedR;
    // A construction always uses kFixedR; only a section reads r from its box through check_kp.
    if (section) {
        const RCheck kp = check_kp(manual, rBox);
        if (!kp.valid)
            return refuse(kp.message);
        r = kp.r;
    }
    const StCheck st = check_st(rows, mode, manual, letters, stBox);
    // check_st's message is printed even when the value passes, and on failure it is the only text
    // written.
    if (!st.message.isEmpty())
        err << st.message << Qt::endl;
    if (!st.valid)
        return 1;
    // An St that check_st accepted without a value counts as 0.
    const double St = st.st.value_or(0);
    const StatsResult result =
        section ? calc_uch(rows, letters.front(), St, r) : calc_const(rows, letters, St);
    if (!result.ok())
        return refuse(result.error);
    out << "Sm " << result.SmText << Qt::endl << "Vm " << result.VmText << Qt::endl;
    return 0;
}

} // namespace comload
