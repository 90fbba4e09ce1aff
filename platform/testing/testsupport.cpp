#include "platform/testing/testsupport.h"

#include "platform/settings/programsettings.h"

namespace platform::testing {

SettingsScope::SettingsScope() : previous_(ProgramSettings::redirection()) {
    ProgramSettings::redirectTo(dir_.path());
}
SettingsScope::~SettingsScope() { ProgramSettings::redirectTo(previous_); }

} // namespace platform::testing
