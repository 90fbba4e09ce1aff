/*
 * Defines the measurement table's fields and checks an open table against them. It also turns a
 * decoded row into a table row, maps typed characters to GROUP letters and finds the newest stored
 * stamp an append compares with. The field list is built once. toTableRow fills rows by the column
 * indices, which must follow the same order as that list.
 */
#include "comload/core/measurementtable.h"

#include <utility>

namespace comload {

using platform::dbf::Field;
using platform::dbf::FieldType;
using platform::dbf::Value;

const std::vector<Field>& measurementFields() {
    static const std::vector<Field> fields = [] {
        const auto number = [](const char* name) { return Field{name, FieldType::Numeric, 18, 9}; };
        const auto counter = [](const char* name) { return Field{name, FieldType::Numeric, 4, 0}; };
        const auto text = [](const char* name, int width) {
            return Field{name, FieldType::Character, width, 0};
        };
        // Ten fields, then M1 to M15, then eight more make 33, as column::Count. The widths are
        // 3·18 + 10+8+25+30+30+10+5 = 172 in front, 15·18 = 270 for the impacts and
        // 4+4+50+18+1+5+4+18 = 104 behind. That gives 546, and with the dBase deletion flag a
        // record is 547 bytes.
        std::vector<Field> list = {
            number("N"),     text("DATE", 10), text("TIME", 8),     number("R"),
            text("DIR", 25), number("K_C"),    text("ARTICLE", 30), text("MATERIAL", 30),
            text("AGE", 10), text("COND", 5),
        };
        for (int i = 1; i <= kImpactFields; ++i)
            list.push_back(number(qPrintable(QStringLiteral("M%1").arg(i))));
        list.insert(list.end(),
                    {counter("COUNT"), counter("MODE"), text("COMMENT", 50), number("S_T"),
                     text("GROUP", 1), text("B_135", 5), counter("TYPE"), number("V_135")});
        return list;
    }();
    return fields;
}

bool hasMeasurementSchema(const platform::dbf::Table& table) {
    const auto& wanted = measurementFields();
    const auto& actual = table.fields();
    // Names match in any case; types, widths, decimals and order must match exactly, and an extra
    // or missing field fails the check.
    if (actual.size() != wanted.size())
        return false;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (actual[i].name.compare(wanted[i].name, Qt::CaseInsensitive) != 0 ||
            actual[i].type != wanted[i].type || actual[i].width != wanted[i].width ||
            actual[i].decimals != wanted[i].decimals)
            return false;
    }
    return true;
}

platform::dbf::Row toTableRow(const MeasurementRow& row) {
    // An empty optional or an empty text becomes a blank value; N, MODE and TYPE are always
    // written as numbers.
    const auto number = [](const std::optional<double>& value) -> Value {
        return value ? Value(*value) : Value();
    };
    const auto text = [](const QString& value) -> Value {
        return value.isEmpty() ? Value() : Value(value);
    };
    platform::dbf::Row out(column::Count);
    out[column::N] = row.N;
    out[column::DATE] = text(row.DATE);
    out[column::TIME] = text(row.TIME);
    out[column::R] = number(row.R);
    out[column::DIR] = text(row.DIR);
    out[column::K_C] = number(row.K_C);
    out[column::ARTICLE] = text(row.ARTICLE);
    out[column::MATERIAL] = text(row.MATERIAL);
    out[column::AGE] = text(row.AGE);
    out[column::COND] = text(row.COND);
    for (int i = 0; i < kImpactFields; ++i)
        out[column::M1 + i] = number(row.M[static_cast<std::size_t>(i)]);
    out[column::COUNT] = number(row.COUNT);
    out[column::MODE] = row.MODE;
    out[column::COMMENT] = text(row.COMMENT);
    out[column::S_T] = number(row.S_T);
    out[column::GROUP] = text(row.GROUP);
    out[column::B_135] = text(row.B_135);
    out[column::TYPE] = row.TYPE;
    out[column::V_135] = number(row.V_135);
    return out;
}

std::optional<QChar> groupLetter(QChar typed) {
    static const std::pair<QChar, char> kCyrillicTwins[] = {
        {u'А', 'A'}, {u'В', 'B'}, {u'С', 'C'}, {u'Е', 'E'}, {u'Н', 'H'}, {u'К', 'K'},
        {u'М', 'M'}, {u'О', 'O'}, {u'Р', 'P'}, {u'Т', 'T'}, {u'Х', 'X'}};
    // ASCII letters are capitalised by arithmetic, so "g" gives "G".
    if (typed >= u'a' && typed <= u'z')
        return QChar(typed.unicode() - u'a' + u'A');
    if (typed >= u'A' && typed <= u'Z')
        return typed;
    // Uppercasing first lets the lowercase Cyrillic twins match the capital entries: "р" gives "Р"
    // and then Latin "P".
    const QChar upper = typed.toUpper();
    for (const auto& [cyrillic, latin] : kCyrillicTwins) {
        if (upper == cyrillic)
            return QLatin1Char(latin);
    }
    return std::nullopt;
}

QString newestStoredStamp(const platform::dbf::Table& table, std::optional<int> mode) {
    // The scan walks from the end of the file, so the answer is the last live row in file order,
    // not the row with the latest date. When a mode is given, a row counts only if its MODE reads
    // as exactly that number.
    for (std::int64_t row = table.rowCount() - 1; row >= 0; --row) {
        if (table.isDeleted(row))
            continue;
        if (mode && table.number(row, column::MODE) != std::optional<double>(*mode))
            continue;
        // DATE and TIME are joined with nothing between them, the form IsLaterRecord takes as its
        // reference.
        return table.text(row, column::DATE) + table.text(row, column::TIME);
    }
    return kNoStoredStamp;
}

} // namespace comload
