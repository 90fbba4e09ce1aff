/*
 * Formats and reads numbers with the user's decimal separator and keeps the C library's number
 * format at a point for file-writing libraries. keepFileNumbersLocaleIndependent does this for the
 * whole process; PointNumbers does it for one thread, within a scope. Formatting builds point text
 * first and then swaps the point for the locale's separator, and parsing undoes that swap before
 * reading.
 */
#include "platform/text/numbertext.h"

#include <QLocale>
#include <clocale>
#include <cmath>

namespace platform::text {

void keepFileNumbersLocaleIndependent() {
    std::setlocale(LC_NUMERIC, "C");
}

// The thread's locale as it is (the process's, or one of its own), with point numbers.
PointNumbers::PointNumbers()
    : point_(newlocale(LC_NUMERIC_MASK, "C", duplocale(uselocale(locale_t(nullptr))))),
      previous_(point_ ? uselocale(point_) : locale_t(nullptr)) {}

// The thread's previous locale is restored before point_ is freed, because a locale still in use
// by the thread must not be freed. When newlocale failed, no locale was switched, so there is
// nothing to undo.
PointNumbers::~PointNumbers() {
    if (!point_)
        return;
    uselocale(previous_);
    freelocale(point_);
}

QString decimalSeparator() {
    return QLocale().decimalPoint();
}

static QString withLocaleSeparator(QString cText) {
    const QString separator = decimalSeparator();
    if (separator != QLatin1String("."))
        cText.replace(QLatin1Char('.'), separator);
    return cText;
}

QString formatGeneral(double value) {
    if (value == 0.0)
        return QStringLiteral("0"); // also for -0.0
    return withLocaleSeparator(QString::number(value, 'g', 15));
}

QString formatFixed(double value, int precision, int decimals) {
    // Rounding goes through text: 0.012345 with precision 2 gives "0.012", which decimals 4 then
    // writes as "0.0120".
    const double rounded = QString::number(value, 'g', precision).toDouble();
    return withLocaleSeparator(QString::number(rounded, 'f', decimals));
}

QString twoDigits(std::uint32_t value) {
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

std::optional<double> parseLocaleNumber(const QString& text) {
    QString cText = text.trimmed();
    const QString separator = decimalSeparator();
    if (separator != QLatin1String(".")) {
        if (cText.contains(QLatin1Char('.')))
            return std::nullopt;
        cText.replace(separator, QLatin1String("."));
    }
    bool ok = false;
    const double value = cText.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace platform::text
