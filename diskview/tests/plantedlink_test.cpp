// diskview's outputs in a shared folder: no write through a link another user planted there.

#include "platform/testing/programrun.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(PlantedLink, SaveAsAndExportRefuseAnotherUsersLink) {
    for (const char* option : {"--save-as", "--export"}) {
        SCOPED_TRACE(option);
        platform::testing::ExpectPlantedLinksRefused(
            QStringLiteral(DISKVIEW_EXECUTABLE),
            [option](const QString& inputs, const QString& output) {
                const QString archive = QDir(inputs).filePath(QStringLiteral("archive.bin"));
                QFile::remove(archive);
                QFile::copy(QStringLiteral(ZORB_SAMPLES_DIR "/short-mode.bin"), archive);
                return QStringList{archive, QLatin1String(option), output};
            });
    }
}

} // namespace
