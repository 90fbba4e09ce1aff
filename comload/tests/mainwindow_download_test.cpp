// "Создать" and "Дополнить" through the download dialog, against the simulated instrument on a
// real pseudo-terminal.

#include "comload/core/tablecommands.h"
#include "comload/forms/tform1.h"
#include "comload/forms/tform2.h"
#include "comload/tests/windowfixture.h"
#include "platform/settings/programsettings.h"
#include "platform/testing/readers.h"
#include "platform/testing/scripteddialogs.h"
#include "platform/testing/testsupport.h"
#include "tools/comsim/instrument.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using comload::TForm1;
using comload::TForm2;
using comload::tests::settle;

namespace {

class MainWindowDownload : public ::testing::Test {
protected:
    void SetUp() override {
        // A test that ended the application's loop leaves later loops returning at once.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
    // The download dialog tries the port where the instrument was last found first.
    void instrumentOn(const QString& port) {
        platform::ProgramSettings("ZORB").setText("ComPort", port);
    }
    // Presses "Cancel" of the download dialog as soon as it shows.
    void cancelTheDownload() {
        QTimer::singleShot(200, qApp, [] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<TForm2*>(widget); dialog && dialog->isVisible())
                    dialog->Button1Click();
            }
        });
    }

    platform::testing::SettingsScope settings_;
    platform::testing::ScriptedDialogs dialogs_;
    QTemporaryDir dir_;
};

} // namespace

TEST_F(MainWindowDownload, CreateAndAppendDownloadFromTheInstrument) {
    comsim::InstrumentConfig config;
    config.counts = {5, 3, 2};
    comsim::InstrumentThread instrument(config);
    ASSERT_TRUE(instrument.opened());
    instrumentOn(instrument.portPath());
    TForm1 form;
    const QString table = dir_.filePath("new.db");
    dialogs_.answerFile(table);
    form.N2Click();
    settle(form);
    ASSERT_TRUE(form.tableOpen());
    EXPECT_EQ(form.instrumentType(), 3);
    EXPECT_EQ(platform::testing::dbfRows(table).size(), 1u + 5u + 3u);

    // The same image again adds nothing.
    dialogs_.expectMessage("Добавлено записей в базовый метод: 0");
    dialogs_.expectMessage("Добавлено записей в индивидуальный метод: 0");
    form.N4Click();
    settle(form);
    EXPECT_EQ(dialogs_.messageTexts(),
              QStringList({"Добавлено записей в базовый метод: 0",
                           "Добавлено записей в индивидуальный метод: 0"}));
    EXPECT_EQ(platform::testing::dbfRows(table).size(), 1u + 5u + 3u);
}

// "Создать" cancelled in the download makes no file and keeps the table that was open.
TEST_F(MainWindowDownload, CancelInTheDownloadLeavesNoFileAndTheOldTableOpen) {
    comsim::InstrumentConfig config;
    config.fault = comsim::Fault::Silent;
    comsim::InstrumentThread instrument(config);
    ASSERT_TRUE(instrument.opened());
    instrumentOn(instrument.portPath());
    const QString old = dir_.filePath("old.db");
    QFile image(QStringLiteral(COMLOAD_TEST_DATA "/zorb01.bin"));
    ASSERT_TRUE(image.open(QIODevice::ReadOnly));
    ASSERT_TRUE(comload::createTableFromImage(old, comload::bytesOf(image.readAll()), 1,
                                              comload::Zorb03Layout::Current)
                    .ok());
    TForm1 form;
    ASSERT_TRUE(form.Open_DB(old));
    const QString table = dir_.filePath("new.db");
    dialogs_.answerFile(table);
    cancelTheDownload();
    form.N2Click();
    settle(form);
    EXPECT_FALSE(QFile::exists(table));
    EXPECT_TRUE(form.tableOpen());
    EXPECT_EQ(form.windowTitle(), "old - ЗОРБЕЛ[*]");

    // "Дополнить" cancelled adds nothing.
    const QByteArray before = [&] {
        QFile f(old);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_TRUE(form.Open_DB(old));
    cancelTheDownload();
    form.N4Click();
    settle(form);
    form.N6Click();
    QFile after(old);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}
