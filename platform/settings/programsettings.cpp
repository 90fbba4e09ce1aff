#include "platform/settings/programsettings.h"

#include "platform/files/safewrite.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <utility>

namespace platform {

namespace {
const QString kOrganisation = QStringLiteral("Velmar");
const QString kVersionGroup = QStringLiteral("1.0");

QString& redirectFolder() {
    static QString folder;
    return folder;
}
} // namespace

#ifdef Q_OS_WIN
ProgramSettings::ProgramSettings(const QString& program) {
    settings_ = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                            kOrganisation, program);
    settings_->beginGroup(kVersionGroup);
}
#else
// The settings file of a program: where Qt keeps a user's native settings, or in the folder the
// tests redirect to. A settings file that is a link is read and written through to its target.
// One that is no regular file (a FIFO would block the start for ever, a device never end) is left
// alone: the program says so once and keeps its settings for this run only.
ProgramSettings::ProgramSettings(const QString& program) {
    const QString folder =
        redirectFolder().isEmpty()
            ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            : redirectFolder();
    const QString suffix =
        redirectFolder().isEmpty() ? QStringLiteral(".conf") : QStringLiteral(".ini");
    QString path = files::writeTarget(folder + QLatin1Char('/') + kOrganisation + QLatin1Char('/') +
                                      program + suffix);
    if (QFileInfo info(path); info.exists() && !info.isFile()) {
        static QTemporaryDir runOnly;
        static bool said = false;
        if (!std::exchange(said, true))
            std::fprintf(stderr, "%s\n",
                         qPrintable(QStringLiteral("%1: файл настроек %2 не является обычным "
                                                   "файлом; программа запущена с настройками по "
                                                   "умолчанию и не сохранит их")
                                        .arg(program, path)));
        path = runOnly.filePath(program + suffix);
    }
    settings_ = std::make_unique<QSettings>(path, QSettings::IniFormat);
    settings_->beginGroup(kVersionGroup);
}
#endif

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
