#pragma once
// The main window driven as a user drives it, over tables in a folder of the test's own:
// "Создать" with a golden image as the download, "Открыть" on a table written from rows. Numbers
// are shown with a decimal comma, as on the users' machines.

#include "comload/core/instrumentimage.h"
#include "comload/core/measurementtable.h"
#include "comload/forms/tform1.h"
#include "platform/dbf/table.h"
#include "platform/testing/scripteddialogs.h"
#include "platform/testing/testsupport.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace comload::tests {

// With ZORB_SCREENSHOTS set to a folder, a window's look is saved there for a person to check.
inline void screenshot(QWidget* widget, const QString& name) {
    const QString folder = qEnvironmentVariable("ZORB_SCREENSHOTS");
    if (!folder.isEmpty())
        widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// A golden image of comload/tests/data ("zorb03-current"), empty when it cannot be read.
inline QByteArray golden(const char* name) {
    QFile file(QStringLiteral(COMLOAD_TEST_DATA "/") + QString::fromLatin1(name) + ".bin");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs the event loop until the window's writes have ended and their outcomes were shown, as a
// user waits for them; a failure of the test when they have not ended within a minute.
inline void settle(TForm1& form) {
    QElapsedTimer clock;
    clock.start();
    while (form.writing() && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (form.writing())
        ADD_FAILURE() << "the window's writes did not end";
}

class WindowTest : public ::testing::Test {
protected:
    WindowTest() {
        form_.setDownloadStep([this](QWidget*, InstrumentImage& image) {
            std::copy(image_.begin(), image_.end(), image.FlashImage.begin());
            image.ImageLength = static_cast<std::uint16_t>(image_.size());
            image.InstrumentType = static_cast<std::uint8_t>(type_);
            image.VersionNumber = QStringLiteral("070219");
            return true;
        });
        form_.resize(1400, 700);
        form_.show();
    }

    // "Создать" with a download of this golden image, into a new file.
    void create(const char* image, int type) {
        image_ = golden(image);
        type_ = type;
        QFile::remove(tablePath());
        dialogs_.answerFile(tablePath());
        form_.N2Click();
        settle(form_);
        ASSERT_TRUE(form_.tableOpen());
    }
    // A table of these rows written to `path`.
    static void write(const std::vector<MeasurementRow>& rows, const QString& path) {
        std::vector<platform::dbf::Row> tableRows;
        for (const MeasurementRow& row : rows)
            tableRows.push_back(toTableRow(row));
        ASSERT_TRUE(platform::dbf::Table::create(path, measurementFields(), tableRows));
    }
    // A table of these rows opened with "Открыть".
    void open(const std::vector<MeasurementRow>& rows) {
        write(rows, tablePath());
        dialogs_.answerFile(tablePath());
        form_.N3Click();
        ASSERT_TRUE(form_.tableOpen());
    }
    QString tablePath() const { return dir_.filePath(QStringLiteral("table.db")); }
    QTableView& grid(int tab) { return *form_.DBGridPro[tab - 1]; }
    void show(int tab) { form_.PageControl1->setCurrentIndex(tab - 1); }

    platform::testing::SettingsScope settings_;
    platform::testing::LocaleScope locale_{platform::testing::LocaleScope::comma()};
    QTemporaryDir dir_;
    platform::testing::ScriptedDialogs dialogs_;
    TForm1 form_;
    QByteArray image_;
    int type_ = 3;
};

} // namespace comload::tests
