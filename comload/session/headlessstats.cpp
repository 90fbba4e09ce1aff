/*
 * Runs the statistics dialog's calculation from command-line options. It checks the options, opens
 * the table and refuses table generations without statistics. It then picks the tab, builds a
 * StatsSession just as opening the dialog would, checks the letters against those offered, and
 * sets the mode and manual entry. Finally it fills the r and St boxes and calls calculate, the
 * same step as "Расчитать". Each refusal goes to err with status 1, and the results go to out.
 */
#include "comload/session/headlessstats.h"

#include "comload/core/generations.h"
#include "comload/core/strengthstats.h"
#include "comload/core/tablecommands.h"
#include "comload/session/commandtab.h"
#include "comload/session/statssession.h"

#include <QRegularExpression>
#include <algorithm>

namespace comload {

namespace {

const QString kSection = QStringLiteral("section");
const QString kConstruction = QStringLiteral("construction");

// The letters as the list holds them: one capital each, in alphabetical order.
std::optional<QString> parseLetters(const QString& groups) {
    // "C,A" passes and sorts to "AC". "A,A" fails as a duplicate. "a", "AB" and "A,,B" fail the
    // pattern.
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

QString typed(QString text) {
    // The boxes hold a decimal comma, so "16.5" is passed on as "16,5".
    return text.replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace

QString checkStatsBatch(const StatsBatch& batch) {
    // The checks run in a fixed order: mode, table, letters, then tab. The first fault found is
    // the only one reported.
    if (batch.mode != kSection && batch.mode != kConstruction)
        return QStringLiteral("--stats: укажите section или construction");
    if (batch.table.isEmpty())
        return QStringLiteral("--stats: нужна таблица");
    if (!parseLetters(batch.groups))
        return QStringLiteral("--groups: буквы A..Z через запятую, без повторов");
    return checkTabOption(batch.tab);
}

int RunStats(const StatsBatch& batch, QTextStream& out, QTextStream& err) {
    const auto refuse = [&err](const QString& text) {
        err << text << Qt::endl;
        return 1;
    };
    if (const QString fault = checkStatsBatch(batch); !fault.isEmpty())
        return refuse(fault);

    platform::dbf::Table table;
    if (const platform::dbf::Status opened = openMeasurementTable(table, batch.table); !opened)
        return refuse(openFailureText(opened));
    // Refused before any tab lookup, with the generation's name in the message.
    if (const Generation& stored = generationOfTable(table); !stored.statistics)
        return refuse(QStringLiteral("Расчет S и V не выполняется для таблиц %1").arg(stored.name));
    const CommandTab tab = commandTab(table, batch.tab);
    if (!tab.ok())
        return refuse(tab.refusal);

    // Opening the dialog.
    StatsSession session(table, tab.tab);
    // The session reports a refusal from opening, for a tab with no letters to offer, through
    // offered().error.
    if (!session.offered().error.isEmpty())
        return refuse(session.offered().error);

    // The letters checked.
    const QString letters = *parseLetters(batch.groups);
    for (QChar letter : letters)
        if (!session.offered().letters.contains(letter))
            return refuse(
                QStringLiteral("Буква %1 не предлагается на вкладке %2").arg(letter).arg(tab.tab));
    const bool section = batch.mode == kSection;
    session.setMode(section ? StatsMode::Section : StatsMode::Construction);
    // Section mode takes exactly one letter. A construction needs at least kMinConstructionGroups
    // letters, which enoughLetters decides.
    if (section && letters.size() != 1)
        return refuse(QStringLiteral("Для участка отмечается одна буква"));
    if (!session.enoughLetters(letters))
        return refuse(QStringLiteral("Для конструкции отмечается не менее %1 букв")
                          .arg(kMinConstructionGroups));

    // The boxes as the dialog holds them once the letters are checked and the values typed.
    session.setManualEntry(!batch.r.isEmpty() || !batch.st.isEmpty());
    const QString rBox = batch.r.isEmpty() ? kRBoxDefault : typed(batch.r);
    const QString stBox =
        batch.st.isEmpty() ? session.checkLetters(letters, kStBoxDefault) : typed(batch.st);

    // "Расчитать".
    const StatsSession::Calculation calculation = session.calculate(letters, rBox, stBox);
    // Messages are printed even when a result follows, as with warnings the dialog shows without
    // stopping.
    for (const QString& message : calculation.messages)
        err << message << Qt::endl;
    // No result means the calculation refused. Its messages are already on err, and the status is
    // 1.
    if (!calculation.result)
        return 1;
    out << "Sm " << calculation.result->SmText << Qt::endl
        << "Vm " << calculation.result->VmText << Qt::endl;
    return 0;
}

} // namespace comload
