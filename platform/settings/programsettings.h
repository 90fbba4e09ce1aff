#pragma once
// The settings key of one program: organisation "Velmar", the program's name and the group "1.0".
// On Windows this is the registry key HKEY_CURRENT_USER\Software\Velmar\<program>\1.0;
// elsewhere an ini file in the user's configuration folder.

#include <QSettings>
#include <QString>
#include <memory>

namespace platform {

class ProgramSettings {
public:
    explicit ProgramSettings(const QString& program);

    bool contains(const QString& name) const;
    QString text(const QString& name, const QString& fallback = {}) const;
    void setText(const QString& name, const QString& value);
    // A boolean kept as the number 0 or 1 (a DWORD in the registry).
    bool flag(const QString& name, bool fallback = false) const;
    void setFlag(const QString& name, bool value);

    // Tests keep settings in a folder of their own; an empty folder restores the real location.
    static void redirectTo(const QString& folder);
    static QString redirection();

private:
    std::unique_ptr<QSettings> settings_;
};

} // namespace platform
