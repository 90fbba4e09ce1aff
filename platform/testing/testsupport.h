#pragma once
// Small fixtures shared by the test binaries.

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace platform::testing {

// The whole content of a file; empty when it cannot be read.
QByteArray readFile(const QString& path);
// Writes a fixture file whole; false when it could not.
bool writeFile(const QString& path, const QByteArray& bytes);
// Everything a folder holds, hidden files and nodes too, by name.
QStringList folderEntries(const QString& folder);

// Pins the locale for one scope: the tests' default is Russian (decimal comma).
class LocaleScope {
public:
    explicit LocaleScope(const QLocale& locale) : previous_(QLocale()) {
        QLocale::setDefault(locale);
    }
    ~LocaleScope() { QLocale::setDefault(previous_); }
    Q_DISABLE_COPY(LocaleScope)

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
    Q_DISABLE_COPY(SettingsScope)
    QString folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QString previous_;
};

// Limits the size of the files this process writes (as `ulimit -f` does) for one scope; a write
// past the limit then fails with EFBIG instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(long long bytes);
    ~FileSizeLimit();
    Q_DISABLE_COPY(FileSizeLimit)

private:
    unsigned long long previous_ = 0;
    void (*previousHandler_)(int) = nullptr;
};

// Makes a file one that this process can read but not write (a folder one it can enter but not
// create files in), for one scope: its mode for an ordinary user, the immutable attribute for
// root (whom the mode does not stop). `ok()` is false (with `why()`) where neither can be
// arranged; a test then skips.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const QString& path);
    ~ReadOnlyFile();
    Q_DISABLE_COPY(ReadOnlyFile)
    bool ok() const { return why_.isEmpty(); }
    QString why() const { return why_; }

private:
    QString path_;
    QString why_;
    bool immutable_ = false;
};

} // namespace platform::testing
