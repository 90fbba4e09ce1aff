// A report exported as .xlsx keeps its numbers on every desktop: inside the file they are written
// with a point whatever the user's language, and a spreadsheet reads them as they were stored.
// The suite runs in the users' comma locale and once more in a point locale.

#include "platform/testing/golden.h"
#include "platform/testing/programrun.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(WorkbookLocale, ExportedReportKeepsItsNumbers) {
    QTemporaryDir dir;
    const QString table = dir.filePath(QStringLiteral("T.db"));
    ASSERT_EQ(
        platform::testing::RunProgram(QStringLiteral(COMLOAD_EXECUTABLE),
                                      {QStringLiteral("--create"), table, QStringLiteral("--image"),
                                       QStringLiteral(COMLOAD_TEST_DATA "/zorb03-current.bin")})
            .exitCode,
        0);
    const QString out = dir.filePath(QStringLiteral("отчет.xlsx"));
    platform::testing::expectWorkbookReadAlike(QStringLiteral(COMLOAD_EXECUTABLE),
                                               {table, QStringLiteral("--export"), out}, out);
}
