#pragma once
// Numbers as the programs write them: with the decimal separator of the user's locale
// (QLocale(), which is the system locale unless a test pins another one).

#include <QString>
#include <cstdint>
#include <locale.h>
#include <optional>

namespace platform::text {

// Sets the C library's numeric locale to "C", once the application object exists (Qt has set
// it from the environment then). The libraries that write our files (the .xlsx writer above all)
// format numbers with printf, which writes "44,6" on a Russian desktop: a number no reader of the
// file takes. Qt's texts follow QLocale, which reads the environment itself, so the numbers shown
// to the user keep their decimal comma.
void keepFileNumbersLocaleIndependent();

// For its lifetime, the C library of this thread writes numbers with a point, whatever the
// process's locale: around a library that prints a file's numbers with printf (the .xlsx writer),
// so that the file is right also where the start-up above did not run (a test, a fuzz target).
class PointNumbers {
public:
    PointNumbers();
    ~PointNumbers();
    PointNumbers(const PointNumbers&) = delete;
    PointNumbers& operator=(const PointNumbers&) = delete;

private:
    locale_t point_;
    locale_t previous_;
};

// The decimal separator of the current locale ("," or ".").
QString decimalSeparator();

// General notation: up to 15 significant digits, no trailing zeros, no thousands separator
// (25.123 gives "25,123" under a comma locale, 25.0 gives "25").
QString formatGeneral(double value);

// Fixed notation: the value rounded to `precision` significant digits, then written with exactly
// `decimals` decimals (precision 3, decimals 2: 1.05 gives "1,05", 12.34 gives "12,30").
QString formatFixed(double value, int precision, int decimals);

// A part of a date or time: at least two digits, a leading "0" below 10 (5 gives "05", 123
// gives "123").
QString twoDigits(std::uint32_t value);

// Reads back a number that formatGeneral or formatFixed wrote under the current locale.
// Accepts the locale's separator and nothing else as the decimal mark; empty for any other text.
std::optional<double> parseLocaleNumber(const QString& text);

} // namespace platform::text
