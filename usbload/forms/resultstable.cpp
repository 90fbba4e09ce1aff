/*
 * Turns an Archive into the texts of the main table and serves them through a text table model.
 * Free functions take the column count from the protocol row, build the titles, and format each
 * record's row and the status text of its impacts. ResultsTable::fill puts the titles and rows
 * into the model, text adds the titles as grid row 0, and setBlank hides every data text without
 * removing rows.
 */
#include "usbload/forms/resultstable.h"

#include "platform/text/numbertext.h"
#include "usbload/core/codetables.h"
#include "usbload/core/protocol.h"

#include <algorithm>
#include <array>

namespace usbload {

namespace {

// The titles of all 13 columns; a major-1 table has the first 7. "Pср" and "Aср" begin with a
// Latin letter.
constexpr std::array<const char*, 13> kColumnTitles{"№",
                                                    "Дата и время",
                                                    "Вид изделия",
                                                    "Направление",
                                                    "Зависимость",
                                                    "Kc",
                                                    "Прочность, МПа",
                                                    "Pср, МПа",
                                                    "Aср, м.с.кв.",
                                                    "Тип твердения",
                                                    "Время твердения",
                                                    "Класс бетона",
                                                    "Тип материала"};

const QString kImpactListLead = QStringLiteral("Промежуточные значения: ");
const QString kImpactSeparator = QStringLiteral("; ");

// Impact values: fixed notation with one decimal.
constexpr int kImpactPrecision = 15;
constexpr int kImpactDecimals = 1;

// The year byte counts the years from 2000.
constexpr int kFirstYear = 2000;

// "05.03.2024 09:07:02"; the year always in full (a year byte of 7 gives "2007").
QString dateTimeText(const MeasurementRecord& r) {
    using platform::text::twoDigits;
    // The year byte is added to 2000 and printed unpadded, and the other fields go through
    // twoDigits. For example, year byte 24 with day 5 and month 3 gives "05.03.2024".
    return twoDigits(r.Day()) + QLatin1Char('.') + twoDigits(r.Month()) + QLatin1Char('.') +
           QString::number(kFirstYear + r.Year()) + QLatin1Char(' ') + twoDigits(r.Hour()) +
           QLatin1Char(':') + twoDigits(r.Minute()) + QLatin1Char(':') + twoDigits(r.Second());
}

} // namespace

int TableColumnCount(std::uint8_t protocolMajor) {
    const ProtocolLayout* layout = ProtocolLayoutOf(protocolMajor);
    // The count is capped at the number of titles, so a layout with more columns cannot index past
    // kColumnTitles. For example, major 2 gives min(13, 13) = 13, and a major without a row gives
    // 0.
    return layout ? std::min<int>(layout->columnCount, kColumnTitles.size()) : 0;
}

QStringList ColumnTitles(int columnCount) {
    QStringList titles;
    // A count above 13 yields 13 titles, and zero or a negative count yields none.
    for (int c = 0; c < std::min<int>(columnCount, kColumnTitles.size()); ++c)
        titles.append(QString::fromUtf8(kColumnTitles[c]));
    return titles;
}

QStringList RecordRowTexts(const Archive& archive, std::size_t index) {
    const std::optional<MeasurementRecord> r = archive.record(index);
    if (!r)
        return {};
    using platform::text::formatFixed;
    using platform::text::formatGeneral;
    QStringList texts{QString::number(archive.cellNumber(index)),
                      dateTimeText(*r),
                      ProductText(r->Product()),
                      DirectionText(archive.ProtocolMajor, r->Direction()),
                      DependencyText(r->Dependency()),
                      KcText(r->Kc()),
                      formatGeneral(r->Strength() / 10.0)};
    // A record without the major-2 fields stops at the first seven texts.
    if (!r->hasMajor2Fields())
        return texts;
    // One hardening byte gives both the hardening type text and the hardening time text.
    const std::uint8_t hardening = *r->Hardening();
    // MeanP is divided by 1000 and MeanA is shown unscaled, just as Strength above is divided by
    // 10 (a stored 253 shows as 25.3).
    texts << formatGeneral(*r->MeanP() / 1000.0) << formatGeneral(*r->MeanA())
          << HardeningText(hardening) << HardeningTimeText(hardening)
          << ClassText(*r->ConcreteClass()) << MaterialText(*r->Material());
    return texts;
}

QString ImpactListText(const Archive& archive, std::size_t index) {
    QString text = kImpactListLead;
    const std::optional<MeasurementRecord> r = archive.record(index);
    if (!r)
        return text;
    // Impacts that are not present are skipped. The separator follows every value, including the
    // last, so two impacts a and b give the lead text followed by "a; b; ".
    for (const Impact& impact : r->Impacts()) {
        if (impact.present())
            text += platform::text::formatFixed(impact.value(), kImpactPrecision, kImpactDecimals) +
                    kImpactSeparator;
    }
    return text;
}

ResultsTable::ResultsTable(QObject* parent) : TextTableModel(parent) {}

QString GridTitle(const QString& title) {
    if (title == QStringLiteral("Направление"))
        return QStringLiteral("Направ-\nление");
    QString shown = title;
    // Only the last space becomes a line break, so "Дата и время" becomes "Дата и\nвремя". A title
    // with no space, or with its only space at position 0, stays as it is.
    if (const qsizetype space = shown.lastIndexOf(QLatin1Char(' ')); space > 0)
        shown[space] = QLatin1Char('\n');
    return shown;
}

QVariant ResultsTable::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only the horizontal display text is split; other roles and text(0, c) keep the one-line
    // titles.
    const QVariant title = TextTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return GridTitle(title.toString());
    return title;
}

QString ResultsTable::text(int gridRow, int column) const {
    // Grid row 0 reads the titles, and a column outside the table gives an empty text.
    if (gridRow == 0)
        return column >= 0 && column < columnCount() ? titles()[column] : QString();
    return shownText(gridRow - 1, column);
}

QString ResultsTable::shownText(int row, int column) const {
    // While blank, every data cell reads empty, but the model keeps its texts so that clearing the
    // flag shows them again.
    return blank_ ? QString() : TextTableModel::text(row, column);
}

bool ResultsTable::fill(const Archive& archive) {
    const int columns = TableColumnCount(archive.ProtocolMajor);
    // An unreadable major returns before anything is touched, so the previous titles and rows
    // stay.
    if (columns == 0)
        return false;
    std::vector<QStringList> rows;
    // At most kArchiveSlots rows are built, even when RecordCount says more.
    const std::size_t count = std::min<std::size_t>(archive.RecordCount, kArchiveSlots);
    rows.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        rows.push_back(RecordRowTexts(archive, i));
    // The flag is cleared before setTable, so the new rows show their texts at once.
    blank_ = false;
    setTable(ColumnTitles(columns), std::move(rows));
    return true;
}

void ResultsTable::setBlank(bool blank) {
    // Setting the same value again sends no signal.
    if (blank_ == blank)
        return;
    blank_ = blank;
    // One dataChanged over every data cell repaints them all. With no rows there is nothing to
    // signal, and index(rowCount() - 1, ...) would not be valid.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

} // namespace usbload
