/*
 * Tests the locale-dependent number text helpers and the Windows-1251 conversion. It covers
 * formatting and parsing under each decimal separator, the round trip of Cyrillic text through
 * single bytes, the replacement of characters the code page lacks, and zero padding. LocaleScope
 * sets the decimal separator only for the block that holds it.
 */
#include "platform/testing/testsupport.h"
#include "platform/text/cp1251.h"
#include "platform/text/numbertext.h"

#include <gtest/gtest.h>

using namespace platform::text;
using platform::testing::LocaleScope;

TEST(NumberText, GeneralAndFixedUnderBothSeparators) {
    struct Case {
        double value;
        const char* general;
        const char* fixed;
    };
    // The cases show formatFixed keeping three significant digits and showing two decimals: 25.123
    // becomes 25.1, written "25,10"; 4294967.295 becomes "4290000,00".
    const Case cases[] = {
        {25.123, "25,123", "25,10"},
        {25.0, "25", "25,00"},
        {0.0, "0", "0,00"},
        {1.05, "1,05", "1,05"},
        {0.95, "0,95", "0,95"},
        {12.34, "12,34", "12,30"},
        {4294967.295, "4294967,295", "4290000,00"},
    };
    for (const Case& c : cases) {
        {
            LocaleScope comma(LocaleScope::comma());
            EXPECT_EQ(formatGeneral(c.value), QString::fromUtf8(c.general)) << c.value;
            EXPECT_EQ(formatFixed(c.value, 3, 2), QString::fromUtf8(c.fixed)) << c.value;
        }
        LocaleScope point(LocaleScope::point());
        // The point expectations come from the same text with every comma swapped for a point.
        EXPECT_EQ(formatGeneral(c.value), QString::fromUtf8(c.general).replace(',', '.'));
        EXPECT_EQ(formatFixed(c.value, 3, 2), QString::fromUtf8(c.fixed).replace(',', '.'));
    }
}

TEST(NumberText, ParsesOnlyTheLocaleSeparator) {
    {
        LocaleScope comma(LocaleScope::comma());
        EXPECT_EQ(parseLocaleNumber("25,5"), 25.5);
        // Under a comma locale a point is rejected, not read as a separator.
        EXPECT_EQ(parseLocaleNumber("25.5"), std::nullopt);
    }
    LocaleScope point(LocaleScope::point());
    EXPECT_EQ(parseLocaleNumber("25.5"), 25.5);
    EXPECT_EQ(parseLocaleNumber("25,5"), std::nullopt);
    EXPECT_EQ(parseLocaleNumber("abc"), std::nullopt);
    EXPECT_EQ(parseLocaleNumber(""), std::nullopt);
}

TEST(Cp1251, RoundTripsCyrillicAndReplacesWhatItLacks) {
    const QString text = QString::fromUtf8("Ёлка ёж Тяжелый бетон №5 «B3,5» – €");
    EXPECT_TRUE(fitsCp1251(text));
    const QByteArray bytes = toCp1251(text);
    // Each character, the Cyrillic letters, №, guillemets, dash and euro included, takes exactly
    // one byte.
    EXPECT_EQ(bytes.size(), text.size());
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xA8); // Ё
    EXPECT_EQ(fromCp1251(bytes), text);

    const QString arrows = QString::fromUtf8("↑x→");
    EXPECT_FALSE(fitsCp1251(arrows));
    EXPECT_EQ(toCp1251(arrows), QByteArray("?x?"));
    // A fallback's text is spliced in; one that 1251 cannot hold either is a '?'.
    const auto words = [](QChar ch) {
        // ↑ falls back to directionWord, giving "вверх"; → gets "⇒", which 1251 also lacks, so it
        // ends up as '?'.
        return ch == QChar(0x2192) ? QStringLiteral("⇒") : directionWord(ch);
    };
    EXPECT_EQ(fromCp1251(toCp1251(arrows + arrows, words)), QStringLiteral("вверхx?вверхx?"));
    EXPECT_EQ(fromCp1251(toCp1251(QString::fromUtf8("↗↘↓"), directionWord)),
              QStringLiteral("вверх 45°вниз 45°вниз"));
}

TEST(NumberText, TwoDigits) {
    // Values below 10 gain a leading zero; wider values are printed whole, up to the 32-bit
    // maximum.
    const std::pair<std::uint32_t, const char*> cases[] = {{0, "00"},
                                                           {5, "05"},
                                                           {9, "09"},
                                                           {10, "10"},
                                                           {59, "59"},
                                                           {123, "123"},
                                                           {4294967295u, "4294967295"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(twoDigits(value), text) << value;
}
