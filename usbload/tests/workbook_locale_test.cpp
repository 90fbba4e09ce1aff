// A report exported as .xlsx keeps its numbers on every desktop: inside the file they are written
// with a point whatever the user's language, and a spreadsheet reads them as they were stored.
// The suite runs in the users' comma locale and once more in a point locale.

#include "platform/testing/golden.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(WorkbookLocale, ExportedReportKeepsItsNumbers) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("отчет.xlsx"));
    platform::testing::expectWorkbookReadAlike(
        QStringLiteral(USBLOAD_EXECUTABLE),
        {QStringLiteral(USBLOAD_TEST_DATA "/sample-v1.db"), QStringLiteral("--export"), out}, out);
}
