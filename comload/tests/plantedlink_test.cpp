// comload's exports in a shared folder: no write through a link another user planted there.

#include "comload/core/tablecommands.h"
#include "platform/testing/programrun.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Builds a table from a test image in the inputs folder and hands the program the arguments that
// export it to the given output path.
TEST(PlantedLink, ExportRefusesAnotherUsersLink) {
    QFile image(QStringLiteral(COMLOAD_TEST_DATA "/zorb01.bin"));
    ASSERT_TRUE(image.open(QIODevice::ReadOnly));
    const QByteArray bytes = image.readAll();
    platform::testing::ExpectPlantedLinksRefused(
        QStringLiteral(COMLOAD_EXECUTABLE), [&bytes](const QString& inputs, const QString& output) {
            const QString table = QDir(inputs).filePath(QStringLiteral("t.db"));
            // The existence check builds the table only when the inputs folder lacks it, so a
            // later call with the same folder reuses it.
            if (!QFile::exists(table))
                comload::createTableFromImage(
                    table,
                    {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                     static_cast<std::size_t>(bytes.size())},
                    1, comload::Zorb03Layout::Current);
            return QStringList{table, QStringLiteral("--export"), output};
        });
}

} // namespace
