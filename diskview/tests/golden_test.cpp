// The command line's outputs of every sample archive against the golden files of samples/golden:
// the save-as text and the CSV report of the main table, byte for byte.
#include "platform/testing/golden.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::testing::expectGoldenOutput;
using platform::testing::GoldenOutput;

TEST(GoldenFiles, EverySampleSavesAndExportsAsCommitted) {
    const QDir samples(QStringLiteral(ZORB_SAMPLES_DIR));
    const QDir golden(samples.filePath(QStringLiteral("golden/diskview")));
    const QStringList archives = samples.entryList({QStringLiteral("*.bin")}, QDir::Files);
    ASSERT_FALSE(archives.isEmpty());
    const QTemporaryDir out;
    const QString program = QStringLiteral(DISKVIEW_EXECUTABLE);
    for (const QString& archive : archives) {
        SCOPED_TRACE(archive.toStdString());
        const QString name = QFileInfo(archive).completeBaseName();
        for (const auto& [option, extension, kind] :
             {std::tuple{"--save-as", ".txt", GoldenOutput::Plain},
              std::tuple{"--export", ".csv", GoldenOutput::Report}}) {
            const QString output = out.filePath(name + QLatin1String(extension));
            expectGoldenOutput(program, {samples.filePath(archive), QLatin1String(option), output},
                               output, golden.filePath(name + QLatin1String(extension)), kind);
        }
    }
}
