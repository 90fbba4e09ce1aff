/*
 * Holds the column sets of the six tabs, turns stored field values into cell text, and shows one
 * tab of an open measurement table as a Qt table model. A MeasurementModel lists the undeleted
 * rows whose MODE equals its tab's mode. Their order comes from a TableOrder that several models
 * can share, and a setSort resets every model connected to it. Edits are checked, kept in typed_
 * and passed to writer_. data shows the kept value until written() reports the last pending write
 * of that cell. Background colours, fonts and alignments are kept per column.
 */
#include "comload/forms/measurementmodel.h"

#include "comload/core/measurementtable.h"
#include "comload/core/strengthstats.h"
#include "platform/text/cp1251.h"
#include "platform/text/numbertext.h"

#include <QFont>
#include <algorithm>
#include <optional>

namespace comload {

namespace {

constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;
constexpr Qt::Alignment kCentre = Qt::AlignHCenter | Qt::AlignVCenter;

// A column is centred, read-only and shown unless told otherwise.
TabColumn col(int field, const char* title, Qt::Alignment alignment = kCentre,
              bool editable = false, bool hidden = false) {
    return {field, QString::fromUtf8(title), editable, alignment, hidden};
}

const std::vector<std::vector<TabColumn>>& allTabColumns() {
    using namespace column;
    constexpr bool edit = true, hide = true;
    // Built once; tabColumns indexes it by tab - 1. Only tabs 5 and 6 have columns marked hidden.
    static const std::vector<std::vector<TabColumn>> tabs = {
        // The titles are the program's own, spelling ("Коэфициент" beside "Коэффициент") and the
        // English ones of tab 5 included, kept as users know them.
        {// 1: ЗОРБЕЛ.03, basic
         col(N, "N", kRight), col(DATE, "Дата"), col(TIME, "Время"),
         col(GROUP, "Участок (Конструкция)", kCentre, edit), col(R, "Rср, МПа", kRight),
         col(B_135, "Класс бетона B"), col(V_135, "Коэфициент вариации V,%", kRight, edit),
         col(MATERIAL, "Материал"), col(ARTICLE, "Изделие"), col(DIR, "Направление удара"),
         col(AGE, "Возраст"), col(COND, "Условия твердения"), col(K_C, "Kc", kRight),
         col(COMMENT, "Примечание", kLeft, edit)},
        {// 2: ЗОРБЕЛ.03, individual
         col(N, "N", kRight), col(DATE, "Дата"), col(TIME, "Время"),
         col(GROUP, "Участок (Конструкция)", kCentre, edit), col(R, "Rср, МПа", kRight),
         col(B_135, "Класс бетона B"), col(V_135, "Коэффициент вариации V,%", kCentre, edit),
         col(ARTICLE, "Индивидуальная зависимость №"),
         col(MATERIAL, "Изделие (Материал)", kCentre, edit), col(DIR, "Направление удара"),
         col(K_C, "Kc", kRight), col(S_T, "St, МПа", kRight),
         col(COMMENT, "Примечание", kLeft, edit)},
        {// 3: ЗОРБЕЛ.01, basic
         col(N, "N"), col(GROUP, "Участок (Конструкция)", kCentre, edit),
         col(R, "Rср, МПа", kRight), col(B_135, "Класс бетона B"),
         col(V_135, "Коэффициент вариации V,%", kRight, edit), col(ARTICLE, "Изделие"),
         col(DIR, "Направление удара"), col(K_C, "Kc", kRight),
         col(COMMENT, "Примечание", kLeft, edit)},
        {// 4: ЗОРБЕЛ.01, individual
         col(N, "N"), col(GROUP, "Участок (Конструкция)", kCentre, edit),
         col(R, "Rср, МПа", kRight), col(B_135, "Класс бетона B"),
         col(V_135, "Коэффициент вариации V,%", kRight, edit),
         col(ARTICLE, "Индивидуальная зависимость №"), col(MATERIAL, "Изделие"),
         col(DIR, "Направление удара"), col(K_C, "Kc", kRight), col(S_T, "St, МПа", kRight),
         col(COMMENT, "Примечание", kLeft, edit)},
        {// 5: ЗОРБЕЛ.02, basic
         col(N, "N", kRight), col(DATE, "Дата"), col(TIME, "Время"),
         col(GROUP, "Участок (Конструкция)", kCentre, edit), col(R, "Rср, МПа", kRight),
         col(B_135, "Class concrete B", kCentre, false, hide),
         col(V_135, "Coefficient variation V,%", kRight, edit, hide),
         col(MATERIAL, "Material", kCentre, false, hide),
         col(ARTICLE, "Sample", kCentre, false, hide), col(DIR, "Impact direction"),
         col(AGE, "Age", kCentre, false, hide),
         col(COND, "Conditions harden", kCentre, false, hide), col(K_C, "Kc", kRight),
         col(COMMENT, "Comment", kLeft, edit)},
        {// 6: ЗОРБЕЛ.02, individual
         col(N, "N", kRight), col(DATE, "Дата"), col(TIME, "Время"),
         col(GROUP, "Участок (Конструкция)", kCentre, edit), col(R, "Rср, МПа", kRight),
         col(B_135, "Класс бетона B", kCentre, false, hide),
         col(V_135, "Коэффициент вариации V,%", kRight, edit, hide),
         col(ARTICLE, "Индивидуальная зависимость №"),
         col(MATERIAL, "Изделие (Материал)", kCentre, edit, hide), col(DIR, "Направление удара "),
         col(K_C, "Kc", kRight), col(S_T, "St, МПа", kRight, false, hide),
         col(COMMENT, "Примечание", kLeft, edit)},
    };
    return tabs;
}

// Decimals a numeric field shows with; -1 for the general notation.
int shownDecimals(int field) {
    // Example: R 23.46 shows as 23.5 and K_C 1.2 as 1.20, both with the locale's separator; other
    // fields use the general notation.
    switch (field) {
    case column::R:
    case column::V_135:
        return 1;
    case column::K_C:
    case column::S_T:
        return 2;
    default:
        return -1;
    }
}

} // namespace

QString valueRefusal(const QString& title, const QString& rule) {
    // The title is trimmed, since a title may end in a space.
    return QStringLiteral("Значение не подходит для столбца \"%1\": %2.")
        .arg(title.trimmed(), rule);
}

QString directionArrow(const QString& stored) {
    static const std::pair<QChar, QChar> arrows[] = {
        {u'б', u'↑'}, {u'д', u'↗'}, {u'а', u'→'}, {u'ж', u'↘'}, {u'в', u'↓'}};
    // Only a one-character code from the five listed becomes an arrow; empty, longer or unknown
    // text comes back unchanged.
    if (stored.size() == 1) {
        for (const auto& [code, arrow] : arrows) {
            if (stored[0] == code)
                return QString(arrow);
        }
    }
    return stored;
}

const std::vector<TabColumn>& tabColumns(int tab) {
    // at() throws std::out_of_range for a tab outside 1..6.
    return allTabColumns().at(static_cast<std::size_t>(tab - 1));
}

QString displayText(int field, const platform::dbf::Value& value) {
    // Numbers get the field's decimals, and texts pass through except the direction, which becomes
    // its arrow; any other value shows as empty text.
    if (const double* number = std::get_if<double>(&value)) {
        const int decimals = shownDecimals(field);
        if (decimals < 0)
            return platform::text::formatGeneral(*number);
        return QString::number(*number, 'f', decimals)
            .replace(QLatin1Char('.'), platform::text::decimalSeparator());
    }
    if (const QString* text = std::get_if<QString>(&value))
        return field == column::DIR ? directionArrow(*text) : *text;
    return {};
}

QString displayText(const platform::dbf::Table& table, std::int64_t row, int field) {
    // Numeric fields are read as numbers, so they are formatted like typed ones; a number the
    // table cannot give shows as an empty cell.
    if (table.fields()[static_cast<std::size_t>(field)].type != platform::dbf::FieldType::Numeric)
        return displayText(field, table.text(row, field));
    const std::optional<double> number = table.number(row, field);
    return number ? displayText(field, *number) : QString();
}

void TableOrder::setSort(const TableSort& sort) {
    // Every model connected to changed re-sorts its rows, so all tabs sharing this order follow
    // one sort.
    sort_ = sort;
    emit changed();
}

MeasurementModel::MeasurementModel(platform::dbf::Table& table, TableOrder& order, int tab,
                                   QObject* parent)
    : QAbstractTableModel(parent), table_(table), order_(order), tab_(tab),
      columns_(tabColumns(tab)), colours_(columns_.size()), fonts_(columns_.size()) {
    // colours_ and fonts_ start with one empty entry per column (no background, default font);
    // alignments_ copies each column's own.
    for (const TabColumn& c : columns_)
        alignments_.push_back(c.alignment);
    connect(&order_, &TableOrder::changed, this, [this] {
        beginResetModel();
        applyOrder();
        endResetModel();
        emit sortChanged();
    });
}

void MeasurementModel::reload() {
    beginResetModel();
    rows_.clear();
    // A closed table leaves the model with no rows.
    if (table_.isOpen()) {
        const double mode = tabMode(tab_);
        // rows_ maps each shown line to its table row number, so filtering and sorting reorder
        // these numbers and never the table.
        for (std::int64_t row = 0; row < table_.rowCount(); ++row) {
            if (!table_.isDeleted(row) && table_.number(row, column::MODE) == mode)
                rows_.push_back(row);
        }
        applyOrder();
    }
    endResetModel();
}

void MeasurementModel::applyOrder() {
    sortRows(table_, rows_, order_.sort());
}

int MeasurementModel::sortColumn() const {
    const TableSort& sort = order_.sort();
    // Gives -1 when no sort is active or its field is not a column of this tab, as when another
    // tab set the shared sort.
    for (std::size_t c = 0; c < columns_.size() && sort.active(); ++c) {
        if (columns_[c].field == sort.field)
            return static_cast<int>(c);
    }
    return -1;
}

SortMark MeasurementModel::sortMark() const {
    if (sortColumn() < 0)
        return SortMark::None;
    // SortedUp stands for the sort's descending flag, here and in sortBy.
    return order_.sort().descending ? SortMark::SortedUp : SortMark::SortedDown;
}

void MeasurementModel::titleClicked(int column) {
    // A click on the column already shown SortedUp turns it SortedDown; any other click gives
    // SortedUp, so repeated clicks alternate.
    const SortMark mark = column == sortColumn() && sortMark() == SortMark::SortedUp
                              ? SortMark::SortedDown
                              : SortMark::SortedUp;
    sortBy(column, mark);
}

void MeasurementModel::sortBy(int column, SortMark mark) {
    // An out-of-range column or None removes the sort instead of setting one.
    if (column < 0 || column >= columnCount() || mark == SortMark::None) {
        clearSort();
        return;
    }
    order_.setSort({columns_[static_cast<std::size_t>(column)].field, mark == SortMark::SortedUp});
}

void MeasurementModel::setColumnColour(int column, const QColor& colour) {
    colours_.at(static_cast<std::size_t>(column)) = colour;
    // std::max keeps the last row at 0 when the model has no rows.
    emit dataChanged(index(0, column), index(std::max(0, rowCount() - 1), column),
                     {Qt::BackgroundRole});
}

void MeasurementModel::clearColours() {
    std::fill(colours_.begin(), colours_.end(), QColor());
    emit dataChanged(index(0, 0), index(std::max(0, rowCount() - 1), columnCount() - 1),
                     {Qt::BackgroundRole});
}

// The text is read back with QFont::fromString in data; an empty or unreadable one leaves the
// view's font.
void MeasurementModel::setColumnFont(int column, const QString& font) {
    fonts_.at(static_cast<std::size_t>(column)) = font;
}

void MeasurementModel::setColumnAlignment(int column, Qt::Alignment alignment) {
    alignments_.at(static_cast<std::size_t>(column)) = alignment;
}

int MeasurementModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int MeasurementModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant MeasurementModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount() ||
        !table_.isOpen())
        return {};
    const auto c = static_cast<std::size_t>(index.column());
    const std::int64_t row = rows_[static_cast<std::size_t>(index.row())];
    const int field = columns_[c].field;
    // A cell with a pending write shows what was typed, not the table's value, until written()
    // drops it.
    const auto typed = typed_.find({row, field});
    switch (role) {
    case Qt::DisplayRole:
        return typed != typed_.end() ? displayText(field, typed->second.value)
                                     : displayText(table_, row, field);
    case Qt::EditRole:
        if (typed != typed_.end())
            return displayText(field, typed->second.value);
        // The direction is edited as its stored code, not its arrow, so the editor works with what
        // the table holds.
        return field == column::DIR ? table_.text(row, field) : displayText(table_, row, field);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignments_[c]);
    case Qt::BackgroundRole:
        return colours_[c].isValid() ? QVariant(colours_[c]) : QVariant();
    case Qt::FontRole: {
        QFont font;
        return !fonts_[c].isEmpty() && font.fromString(fonts_[c]) ? QVariant(font) : QVariant();
    }
    default:
        return {};
    }
}

QVariant MeasurementModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    // The tooltip shows a title whole where two lines of a narrow column cut it.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return columns_[static_cast<std::size_t>(section)].title;
    if (role == Qt::TextAlignmentRole) // centred, on up to two lines
        return QVariant::fromValue(kCentre | Qt::TextWordWrap);
    return {};
}

Qt::ItemFlags MeasurementModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Editing needs all three: an editable column, the model set editable, and a writer to pass
    // the value on.
    if (index.isValid() && index.column() < columnCount() &&
        columns_[static_cast<std::size_t>(index.column())].editable && editable_ && writer_)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool MeasurementModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.row() >= rowCount() ||
        !(flags(index) & Qt::ItemIsEditable) || !table_.isOpen())
        return false;
    const TabColumn& c = columns_[static_cast<std::size_t>(index.column())];
    const platform::dbf::Field& field = table_.fields()[static_cast<std::size_t>(c.field)];
    const QString text = value.toString().trimmed();
    platform::dbf::Value stored;
    // An empty text is accepted in each branch and leaves stored default-constructed.
    if (c.field == column::GROUP) {
        // GROUP takes exactly one character that groupLetter turns into a letter, and stores that
        // letter.
        const std::optional<QChar> letter =
            text.size() == 1 ? groupLetter(text[0]) : std::optional<QChar>();
        if (!text.isEmpty() && !letter) {
            emit refused(valueRefusal(c.title, QStringLiteral("одна буква от A до Z")));
            return false;
        }
        if (letter)
            stored = QString(*letter);
    } else if (field.type == platform::dbf::FieldType::Numeric) {
        if (!text.isEmpty()) {
            std::optional<double> number = platform::text::parseLocaleNumber(text);
            // When the locale parse fails, a comma is read as a point: "12,5" becomes "12.5", then
            // 12.5.
            if (!number) {
                bool ok = false;
                const double dotted = QString(text).replace(u',', u'.').toDouble(&ok);
                if (ok)
                    number = dotted;
            }
            if (!number) {
                emit refused(valueRefusal(c.title, QStringLiteral("нужно число")));
                return false;
            }
            stored = *number;
        }
    } else {
        // Text must fit the field's width in characters and be encodable in code page 1251.
        if (text.size() > field.width) {
            emit refused(
                valueRefusal(c.title, QStringLiteral("не более %1 знаков").arg(field.width)));
            return false;
        }
        if (!platform::text::fitsCp1251(text)) {
            emit refused(
                valueRefusal(c.title, QStringLiteral("знак, которого нет в кодировке таблицы")));
            return false;
        }
        if (!text.isEmpty())
            stored = text;
    }
    const std::int64_t row = rows_[static_cast<std::size_t>(index.row())];
    // writes counts this cell's edits still waiting for written(); the newest typed value is the
    // one shown.
    Typed& typed = typed_[{row, c.field}];
    typed.value = stored;
    ++typed.writes;
    emit dataChanged(index, index);
    // The writer is called after the cell shows the new value; a refusal above returns false
    // without touching typed_.
    writer_(row, c.field, stored, c.title);
    return true;
}

void MeasurementModel::written(std::int64_t row, int field) {
    const auto typed = typed_.find({row, field});
    // Only the last pending write drops the entry. Example: two quick edits give writes 2; the
    // first written() leaves 1 and keeps the typed value, and the second erases it, so the cell
    // shows the table again.
    if (typed == typed_.end() || --typed->second.writes > 0)
        return;
    typed_.erase(typed);
    // A row no longer shown, or a field with no column on this tab, emits nothing.
    const auto shown = std::find(rows_.begin(), rows_.end(), row);
    for (std::size_t c = 0; c < columns_.size() && shown != rows_.end(); ++c) {
        if (columns_[c].field == field) {
            const QModelIndex cell =
                index(static_cast<int>(shown - rows_.begin()), static_cast<int>(c));
            emit dataChanged(cell, cell);
        }
    }
}

} // namespace comload
