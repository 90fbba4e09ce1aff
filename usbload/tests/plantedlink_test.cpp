// usbload's exports in a shared folder: no write through a link another user planted there.

#include "platform/testing/programrun.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(PlantedLink, ExportRefusesAnotherUsersLink) {
    platform::testing::ExpectPlantedLinksRefused(
        QStringLiteral(USBLOAD_EXECUTABLE), [](const QString& inputs, const QString& output) {
            const QString archive = QDir(inputs).filePath(QStringLiteral("sample-v2.db"));
            QFile::remove(archive);
            QFile::copy(QStringLiteral(USBLOAD_TEST_DATA "/sample-v2.db"), archive);
            return QStringList{archive, QStringLiteral("--export"), output};
        });
}

} // namespace
