#include "platform/settings/programsettings.h"

namespace platform {

namespace {
const QString kOrganisation = QStringLiteral("Velmar");
const QString kVersionGroup = QStringLiteral("1.0");

QString& redirectFolder() {
    static QString folder;
    return folder;
}
} // namespace

ProgramSettings::ProgramSettings(const QString& program) {
    if (redirectFolder().isEmpty())
        settings_ = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                kOrganisation, program);
    else
        settings_ =
            std::make_unique<QSettings>(redirectFolder() + QLatin1Char('/') + kOrganisation +
                                            QLatin1Char('/') + program + QStringLiteral(".ini"),
                                        QSettings::IniFormat);
    settings_->beginGroup(kVersionGroup);
}

bool ProgramSettings::contains(const QString& name) const {
    return settings_->contains(name);
}

QString ProgramSettings::text(const QString& name, const QString& fallback) const {
    return settings_->value(name, fallback).toString();
}

void ProgramSettings::setText(const QString& name, const QString& value) {
    settings_->setValue(name, value);
    settings_->sync();
}

bool ProgramSettings::flag(const QString& name, bool fallback) const {
    return settings_->value(name, fallback).toBool();
}

void ProgramSettings::setFlag(const QString& name, bool value) {
    settings_->setValue(name, value ? 1 : 0);
    settings_->sync();
}

void ProgramSettings::redirectTo(const QString& folder) {
    redirectFolder() = folder;
}
QString ProgramSettings::redirection() {
    return redirectFolder();
}

} // namespace platform
