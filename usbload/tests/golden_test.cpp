// The command line's CSV and workbook reports of every sample archive file against the golden
// files of samples/golden: the CSV byte for byte, the workbook cell by cell.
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
        const QString name = QFileInfo(archive).completeBaseName();
        for (const auto& [extension, goldenExtension, kind] :
             {std::tuple{".csv", ".csv", GoldenOutput::Report},
              std::tuple{".xlsx", ".xlsx.txt", GoldenOutput::Workbook}}) {
            const QString output = out.filePath(name + QLatin1String(extension));
            expectGoldenOutput(QStringLiteral(USBLOAD_EXECUTABLE),
                               {samples.filePath(archive), QStringLiteral("--export"), output},
                               output, golden.filePath(name + QLatin1String(goldenExtension)),
                               kind);
        }
    }
}
