// The command line's CSV report of every sample archive file against the golden files of
// samples/golden, byte for byte.
#include "platform/testing/golden.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::testing::expectGoldenOutput;
using platform::testing::GoldenOutput;

TEST(GoldenFiles, EverySampleExportsAsCommitted) {
    const QDir samples(QStringLiteral(USBLOAD_TEST_DATA));
    const QDir golden(QStringLiteral(ZORB_SAMPLES_DIR "/golden/usbload"));
    const QStringList archives = samples.entryList({QStringLiteral("sample-*.db")}, QDir::Files);
    ASSERT_FALSE(archives.isEmpty());
    const QTemporaryDir out;
    for (const QString& archive : archives) {
        SCOPED_TRACE(archive.toStdString());
        const QString name = QFileInfo(archive).completeBaseName() + QStringLiteral(".csv");
        expectGoldenOutput(
            QStringLiteral(USBLOAD_EXECUTABLE),
            {samples.filePath(archive), QStringLiteral("--export"), out.filePath(name)},
            out.filePath(name), golden.filePath(name), GoldenOutput::Report);
    }
}
