/*
 * Maps numeric codes from decoded records to display texts through one shared table of texts. The
 * table is read through fixed slices (start, size), so each kind of code lands only in its own
 * range. Direction codes give the stored symbol-font character, which DirectionArrow later turns
 * into a visible arrow using a small table of the same characters. Hardening conditions are chosen
 * from the type and age codes rather than looked up.
 */
#include "diskview/core/valuetexts.h"

namespace diskview {

namespace {

struct Group {
    std::size_t start;
    std::size_t size;
};
// The groups lie end to end: 0+11 = 11, 11+10 = 21, 21+12 = 33, 33+2 = 35 and 35+6 = 41. That
// leaves 41 to 59 for the concrete classes, which have no group here.
constexpr Group kDependencies{0, 11};
constexpr Group kMaterials{11, 10};
constexpr Group kProducts{21, 12};
constexpr Group kHardeningTypes{33, 2};
constexpr Group kDirections{35, 6};

// The code is unsigned, so this one check covers every value outside the group. For example,
// MaterialText(3) reads index 14, while MaterialText(10) gives empty instead of index 21, the
// first product text.
QString lookup(Group group, std::uint32_t code) {
    if (code >= group.size)
        return {};
    return ValueTexts()[group.start + code];
}

// Stored "Wingdings 3" characters and the arrows they draw.
struct DirectionGlyph {
    char stored;
    char16_t shown;
};
// The stored characters match texts 35 to 40 of ValueTexts in the same order, so
// DirectionText(code) followed by DirectionArrow gives the arrow for that code; '-' maps to
// itself.
constexpr DirectionGlyph kDirectionGlyphs[] = {
    {'#', u'↑'}, {'&', u'↗'}, {'"', u'→'}, {'(', u'↘'}, {'$', u'↓'}, {'-', u'-'},
};

} // namespace

const std::array<QString, kValueTextCount>& ValueTexts() {
    // Built once on first call and shared by every lookup. Index 40 serves both as the last
    // direction and as the text below the lowest concrete class.
    static const std::array<QString, kValueTextCount> texts = {
        // 0 to 10: dependencies
        QStringLiteral("Базовая характеристика"),
        QStringLiteral("Индивидуальная характеристика 1"),
        QStringLiteral("Индивидуальная характеристика 2"),
        QStringLiteral("Индивидуальная характеристика 3"),
        QStringLiteral("Индивидуальная характеристика 4"),
        QStringLiteral("Индивидуальная характеристика 5"),
        QStringLiteral("Индивидуальная характеристика 6"),
        QStringLiteral("Индивидуальная характеристика 7"),
        QStringLiteral("Индивидуальная характеристика 8"),
        QStringLiteral("Индивидуальная характеристика 9"),
        QStringLiteral("-"),
        // 11 to 20: materials
        QStringLiteral("Тяжелый бетон на граните"),
        QStringLiteral("Тяжелый бетон на известняке"),
        QStringLiteral("Тяжелый бетон на гравии"),
        QStringLiteral("Тяжелый бетон на граншлаке"),
        QStringLiteral("Мелкозернистый бетон"),
        QStringLiteral("Керамзитобетон"),
        QStringLiteral("Шлакопемзобетон"),
        QStringLiteral("Кирпич силикатный"),
        QStringLiteral("Кирпич керамический"),
        QStringLiteral("Материал"),
        // 21 to 32: kinds of product
        QStringLiteral("Изделие"),
        QStringLiteral("Балка"),
        QStringLiteral("Колонна"),
        QStringLiteral("Фундаментный блок"),
        QStringLiteral("Стяжка"),
        QStringLiteral("Наружная стена"),
        QStringLiteral("Внутренняя стена"),
        QStringLiteral("Плита"),
        QStringLiteral("Ригель"),
        QStringLiteral("Ферма"),
        QStringLiteral("Полы"),
        QStringLiteral("Свая"),
        // 33, 34: hardening types
        QStringLiteral("Норм."),
        QStringLiteral("ТВО"),
        // 35 to 39: directions, drawn by "Wingdings 3"
        QStringLiteral("#"),
        QStringLiteral("&"),
        QStringLiteral("\""),
        QStringLiteral("("),
        QStringLiteral("$"),
        // 40: sixth direction, and the class below the lowest; 41 to 59: concrete classes
        QStringLiteral("-"),
        QStringLiteral("B3,5"),
        QStringLiteral("B5"),
        QStringLiteral("B7,5"),
        QStringLiteral("B10"),
        QStringLiteral("B12,5"),
        QStringLiteral("B15"),
        QStringLiteral("B20"),
        QStringLiteral("B22,5"),
        QStringLiteral("B25"),
        QStringLiteral("B27,5"),
        QStringLiteral("B30"),
        QStringLiteral("B35"),
        QStringLiteral("B40"),
        QStringLiteral("B45"),
        QStringLiteral("B50"),
        QStringLiteral("B55"),
        QStringLiteral("B60"),
        QStringLiteral("B65"),
        QStringLiteral("B70"),
    };
    return texts;
}

QString DependencyText(std::uint32_t code) {
    return lookup(kDependencies, code);
}
QString MaterialText(std::uint32_t code) {
    return lookup(kMaterials, code);
}
QString ProductText(std::uint32_t code) {
    return lookup(kProducts, code);
}
QString HardeningTypeText(std::uint32_t code) {
    return lookup(kHardeningTypes, code);
}
QString DirectionText(std::uint32_t code) {
    return lookup(kDirections, code);
}

// Age 0 is the only case that depends on type. With type 1 ("ТВО" in the hardening-type group) it
// gives "1 сут.", with type 0 ("Норм.") "7 сут.", and with any other type empty. Ages 1 and 2 give
// 28 and 100 days whatever the type; any other age gives empty.
QString HardeningConditionsText(std::uint32_t type, std::uint32_t age) {
    switch (age) {
    case 0:
        if (type == 1)
            return QStringLiteral("1 сут.");
        if (type == 0)
            return QStringLiteral("7 сут.");
        return {};
    case 1:
        return QStringLiteral("28 сут.");
    case 2:
        return QStringLiteral("100 сут.");
    default:
        return {};
    }
}

QString DirectionArrow(const QString& stored) {
    // Only a one-character text is converted. An empty text, a longer one, or a character not in
    // the table (such as an arrow already converted) comes back unchanged.
    if (stored.size() == 1) {
        for (const DirectionGlyph& g : kDirectionGlyphs) {
            if (stored.front() == QLatin1Char(g.stored))
                return QString(QChar(g.shown));
        }
    }
    return stored;
}

} // namespace diskview
