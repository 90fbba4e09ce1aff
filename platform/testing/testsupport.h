#pragma once
// Small fixtures shared by the test binaries.

#include <QLocale>
#include <QTemporaryDir>

namespace platform::testing {

// Pins the locale for one scope: the tests' default is Russian (decimal comma).
class LocaleScope {
public:
    explicit LocaleScope(const QLocale& locale) : previous_(QLocale()) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(previous_); }
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;

    static QLocale comma() { return QLocale(QLocale::Russian, QLocale::Russia); }
    static QLocale point() { return QLocale(QLocale::English, QLocale::UnitedStates); }

private:
    QLocale previous_;
};

// Keeps the programs' settings in a temporary folder for one scope.
class SettingsScope {
public:
    SettingsScope();
    ~SettingsScope();
    SettingsScope(const SettingsScope&) = delete;
    SettingsScope& operator=(const SettingsScope&) = delete;
    QString folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QString previous_;
};

} // namespace platform::testing
