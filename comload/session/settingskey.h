#pragma once
// comload's settings live under organisation "Velmar", application "ZORB", group "1.0"; every
// window opens them by this name.

#include <QString>

namespace comload {

inline const QString kSettingsProgram = QStringLiteral("ZORB");

} // namespace comload
