#pragma once
// The sample archives of usbload's tests (usbload/tests/data, written by
// tools/usbarchive/write_samples.py), found through the source folder that the build names.

#include <QDir>
#include <QString>

inline QString dataFile(const QString& name) {
    return QDir(QStringLiteral(USBLOAD_TEST_DATA)).filePath(name);
}
