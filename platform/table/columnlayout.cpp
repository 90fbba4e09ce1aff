/*
 * Writes and reads the text form of a grid's column layout. writeLayout emits the header, then one
 * tab-separated line per column that leaves out unset properties. readLayout checks the size and
 * header, then rebuilds each column and keeps only values that pass the helpers' checks, so a bad
 * value leaves its property unset rather than failing the read.
 */
#include "platform/table/columnlayout.h"

#include <QStringList>

namespace platform::table {

namespace {

const QString kHeader = QStringLiteral("grid-layout 1");

QString alignmentName(Qt::Alignment alignment) {
    // Only horizontal bits are written, and right wins when both right and centre are set.
    // Anything else, including no bits, is written as left, and reading it back adds AlignVCenter.
    if (alignment & Qt::AlignRight)
        return QStringLiteral("right");
    if (alignment & Qt::AlignHCenter)
        return QStringLiteral("centre");
    return QStringLiteral("left");
}

std::optional<Qt::Alignment> alignmentOf(const QString& name) {
    if (name == QLatin1String("left"))
        return Qt::AlignLeft | Qt::AlignVCenter;
    if (name == QLatin1String("right"))
        return Qt::AlignRight | Qt::AlignVCenter;
    if (name == QLatin1String("centre"))
        return Qt::AlignHCenter | Qt::AlignVCenter;
    return std::nullopt;
}

// None for text that is no integer or lies outside low to high; for example "0" as a width, where
// low is 1.
std::optional<int> numberOf(const QString& text, int low, int high) {
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value >= low && value <= high ? std::optional<int>(value) : std::nullopt;
}

} // namespace

QString writeLayout(const std::vector<ColumnLayout>& columns) {
    QStringList lines{kHeader};
    for (const ColumnLayout& c : columns) {
        QStringList parts{c.field};
        if (c.width)
            parts << QStringLiteral("width=%1").arg(*c.width);
        if (c.position)
            parts << QStringLiteral("position=%1").arg(*c.position);
        if (!c.sort.isEmpty())
            parts << QStringLiteral("sort=") + c.sort;
        if (c.colour.isValid())
            parts << QStringLiteral("colour=") + c.colour.name();
        if (c.alignment)
            parts << QStringLiteral("align=") + alignmentName(*c.alignment);
        if (!c.font.isEmpty())
            parts << QStringLiteral("font=") + c.font;
        lines << parts.join(QLatin1Char('\t'));
    }
    // The text ends in a line feed, so splitting it on reading gives a last empty line, which is
    // passed over as a line without a field.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

std::vector<ColumnLayout> readLayout(const QString& text) {
    std::vector<ColumnLayout> columns;
    // A grid of a hundred columns needs a few kilobytes; a longer text is damage, ignored before
    // it costs the window its start.
    constexpr qsizetype kLongestLayout = 64 * 1024;
    if (text.size() > kLongestLayout)
        return columns;
    const QStringList lines = text.split(QLatin1Char('\n'));
    // The header must match apart from surrounding blanks; a text of another version yields no
    // columns at all.
    if (lines.isEmpty() || lines.front().trimmed() != kHeader)
        return columns;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList parts = lines[i].split(QLatin1Char('\t'));
        const QString field = parts.front().trimmed();
        // Blank lines, and lines whose first part holds '=' (a property with no field before it),
        // are passed over.
        if (field.isEmpty() || field.contains(QLatin1Char('=')))
            continue;
        ColumnLayout c;
        c.field = field;
        for (qsizetype p = 1; p < parts.size(); ++p) {
            const qsizetype equals = parts[p].indexOf(QLatin1Char('='));
            // A part with no '=' or with an empty name before it is ignored.
            if (equals <= 0)
                continue;
            const QString name = parts[p].left(equals);
            const QString value = parts[p].mid(equals + 1).trimmed();
            // A repeated property overrides the earlier one; for width, position and align an
            // unreadable later value clears what the earlier one set.
            if (name == QLatin1String("width"))
                c.width = numberOf(value, 1, 10000);
            else if (name == QLatin1String("position"))
                c.position = numberOf(value, 0, 1000);
            else if (name == QLatin1String("sort") &&
                     (value == QLatin1String("up") || value == QLatin1String("down")))
                c.sort = value;
            else if (name == QLatin1String("colour") && QColor::isValidColorName(value))
                c.colour = QColor::fromString(value);
            else if (name == QLatin1String("align"))
                c.alignment = alignmentOf(value);
            else if (name == QLatin1String("font"))
                c.font = value;
        }
        columns.push_back(c);
    }
    return columns;
}

} // namespace platform::table
