// The main window's table: texts, columns and widths, row selection and deleting rows, driven as
// a user would through the window's commands (ScriptedDialogs answers the file dialogs).
#include "platform/testing/readers.h"
#include "platform/testing/scripteddialogs.h"
#include "platform/testing/testsupport.h"
#include "usbload/core/archivefile.h"
#include "usbload/forms/tform1.h"
#include "usbload/forms/usbloadreport.h"
#include "usbload/tests/testdata.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace usbload;
using platform::testing::LocaleScope;
using platform::testing::ScriptedDialogs;

namespace {

// "Открыть" with `file` chosen in the dialog.
void openFile(TForm1& form, ScriptedDialogs& script, const QString& file) {
    script.answerFile(file);
    form.LoadArchive->trigger();
}

QStringList gridRow(TForm1& form, int gridRow) {
    QStringList texts;
    for (int c = 0; c < form.table().columnCount(); ++c)
        texts.append(form.table().text(gridRow, c));
    return texts;
}

QStringList numbers(TForm1& form) {
    QStringList column0;
    for (int r = 1; r < form.table().gridRowCount(); ++r)
        column0.append(form.table().text(r, 0));
    return column0;
}

// A downloaded archive of `count` records; record i has the strength 100 + i and the impacts
// `impact(i)` in every position.
Archive downloaded(std::uint8_t major, int count, std::uint16_t (*impact)(int) = nullptr) {
    Archive archive;
    archive.ProtocolMajor = major;
    archive.RecordCount = static_cast<std::uint16_t>(count);
    archive.ArchiveDownloaded = true;
    for (int i = 0; i < count; ++i) {
        Archive::Slot& slot = archive.Records[i];
        const std::uint16_t strength = static_cast<std::uint16_t>(100 + i);
        slot[record::kStrength] = static_cast<std::uint8_t>(strength & 0xFF);
        slot[record::kStrength + 1] = static_cast<std::uint8_t>(strength >> 8);
        slot[record::kDay] = 1;
        slot[record::kMonth] = 1;
        for (std::size_t k = 0; impact && k < record::kImpactCount; ++k) {
            slot[2 * k] = static_cast<std::uint8_t>(impact(i) & 0xFF);
            slot[2 * k + 1] = static_cast<std::uint8_t>(impact(i) >> 8);
        }
    }
    return archive;
}

// A click on data row `gridRow` (from 1) with `modifiers` held, as the user gives it.
void clickRow(TForm1& form, int gridRow, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* viewport = form.StringGrid1->viewport();
    const QPointF at = form.StringGrid1->visualRect(form.table().index(gridRow - 1, 1)).center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          modifiers);
        QCoreApplication::sendEvent(viewport, &event);
    }
}

// The data rows highlighted (from 1).
std::vector<int> selectedRows(TForm1& form) {
    std::vector<int> rows;
    for (const QModelIndex& index : form.StringGrid1->selectionModel()->selectedRows())
        rows.push_back(index.row() + 1);
    std::sort(rows.begin(), rows.end());
    return rows;
}

// An archive file of no records, written for the protocol major given; its path.
QString writeEmptyArchive(const QTemporaryDir& dir, int protocolMajor) {
    Archive empty;
    empty.ProtocolMajor = static_cast<decltype(empty.ProtocolMajor)>(protocolMajor);
    const std::vector<std::uint8_t> bytes = *ArchiveFileBytes(empty);
    QFile file(dir.filePath("empty.db"));
    if (file.open(QIODevice::WriteOnly))
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    return file.fileName();
}

} // namespace

// The samples of tools/usbarchive/write_samples.py: the first codes, the last codes with the
// largest numbers, and codes one past the end of every table.
TEST(MainWindowTable, SampleArchivesShowTheirTexts) {
    ScriptedDialogs script;
    TForm1 form;
    openFile(form, script, dataFile("sample-v2.db"));
    ASSERT_EQ(script.files.size(), 1u);
    EXPECT_FALSE(script.files[0].save);
    EXPECT_EQ(script.files[0].request.filter, "Архив|*.db");
    EXPECT_EQ(script.files[0].request.defaultExtension, "db");
    EXPECT_EQ(form.StatusPanel0->text(), "Готово");
    ASSERT_EQ(form.table().gridRowCount(), 4);
    EXPECT_EQ(gridRow(form, 0),
              (QStringList{"№", "Дата и время", "Вид изделия", "Направление", "Зависимость", "Kc",
                           "Прочность, МПа", "Pср, МПа", "Aср, м.с.кв.", "Тип твердения",
                           "Время твердения", "Класс бетона", "Тип материала"}));
    EXPECT_EQ(form.table().headerData(7, Qt::Horizontal, Qt::DisplayRole).toString(),
              QString::fromUtf8("P\xd1\x81\xd1\x80,\n\xd0\x9c\xd0\x9f\xd0\xb0")) // Latin P
        << "the view's header is the title row, in two lines";
    EXPECT_EQ(gridRow(form, 1),
              (QStringList{"1", "05.03.2024 09:07:02", "изделие", "↓", "БАЗОВАЯ", "0,90", "35,2",
                           "35,215", "1234", "ТВО", "7 сут.", " - ", " Материал "}));
    EXPECT_EQ(gridRow(form, 2), (QStringList{"2", "31.12.2007 23:59:59", "полы", "↑", "ИНДИВИД.<9>",
                                             "1,00", "6553,5", "4294967,295", "16909060", "НОРМ",
                                             "1 сут.", "B90,0", "Кирпич керамический"}));
    EXPECT_EQ(gridRow(form, 3), (QStringList{"3", "01.01.2000 00:00:00", " - ", "", " - ", "1,00",
                                             "0", "0", "0", " - ", " - ", " - ", " - "}));

    openFile(form, script, dataFile("sample-v1.db"));
    ASSERT_EQ(form.table().gridRowCount(), 4);
    EXPECT_EQ(gridRow(form, 0), (QStringList{"№", "Дата и время", "Вид изделия", "Направление",
                                             "Зависимость", "Kc", "Прочность, МПа"}));
    EXPECT_EQ(gridRow(form, 1),
              (QStringList{"1", "05.03.2024 09:07:02", "изделие", "↑", "БАЗОВАЯ", "1,00", "17,6"}));
    EXPECT_EQ(gridRow(form, 2),
              (QStringList{"2", "01.01.2000 00:00:00", "полы", "↓", "ИНДИВИД.<9>", "3,00", "0,1"}));
    EXPECT_EQ(gridRow(form, 3),
              (QStringList{"3", "01.01.2000 00:00:00", " - ", "", " - ", "0,00", "0"}));

    // The numbers follow the locale's decimal separator.
    LocaleScope point(LocaleScope::point());
    openFile(form, script, dataFile("sample-v2.db"));
    EXPECT_EQ(form.table().text(1, 5), "0.90");
    EXPECT_EQ(form.table().text(1, 6), "35.2");
    EXPECT_EQ(form.table().text(2, 7), "4294967.295");
}

// The Kc halves in the table, the report and its CSV export alike (the export prints the table).
TEST(MainWindowTable, KcHalvesRoundUpInTheTableAndTheExport) {
    Archive archive = downloaded(1, 4);
    const std::uint8_t halves[] = {15, 35, 85, 95};
    for (std::size_t i = 0; i < std::size(halves); ++i)
        archive.Records[i][record::kKc] = halves[i];
    QTemporaryDir dir;
    const QString db = dir.filePath("halves.db");
    QFile file(db);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const std::vector<std::uint8_t> bytes = *ArchiveFileBytes(archive);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    file.close();

    ScriptedDialogs script;
    TForm1 form;
    openFile(form, script, db);
    const QStringList expected{"0,20", "0,40", "0,90", "1,00"};
    QStringList shown;
    for (int r = 1; r <= 4; ++r)
        shown << form.table().text(r, 5);
    EXPECT_EQ(shown, expected);

    const QString csv = dir.filePath("halves.csv");
    ASSERT_EQ(RunExport(db, csv), 0);
    const std::vector<QStringList> rows = platform::testing::csvRows(csv);
    QStringList exported;
    for (const QStringList& row : rows) {
        if (row.size() > 5 && row[0] != "№" && !row[0].isEmpty())
            exported << row[5];
    }
    EXPECT_EQ(exported, expected);
}

// A full archive of every text the columns can show: each code of every table, the widest
// numbers, the last cell number.
Archive fullArchive(std::uint8_t major) {
    Archive archive = downloaded(major, 999);
    for (int i = 0; i < 999; ++i) {
        Archive::Slot& slot = archive.Records[i];
        slot[record::kStrength] = slot[record::kStrength + 1] = 0xFF;
        slot[record::kDirection] = static_cast<std::uint8_t>(i % 5);
        slot[record::kProduct] = static_cast<std::uint8_t>(i % 13);
        slot[record::kDependency] = static_cast<std::uint8_t>(i % 11);
        slot[record::kKc] = static_cast<std::uint8_t>(i);
        slot[record::kDay] = 28;
        slot[record::kMonth] = 12;
        slot[record::kYear] = 99;
        slot[record::kHour] = 23;
        for (std::size_t b = 0; b < 8; ++b)
            slot[record::kMeanP + b] = 0xFF; // P and A
        slot[record::kHardening] = static_cast<std::uint8_t>(i % 3);
        slot[record::kMaterial] = static_cast<std::uint8_t>(i % 11);
        slot[record::kConcreteClass] = static_cast<std::uint8_t>(i % 25);
    }
    return archive;
}

// The columns show every title and text whole: at the 1024 x 768 of a small screen with a full
// table of 13 columns, without a horizontal scroll bar, and they fill a wider window.
TEST(MainWindowTable, EveryTextIsReadWholeOnASmallScreen) {
    ScriptedDialogs script;
    TForm1 form;
    for (const auto& [major, width] :
         {std::pair{2, 1024}, std::pair{1, 1024}, std::pair{2, 1600}}) {
        SCOPED_TRACE(testing::Message() << "major " << major << ", " << width << " pixels");
        form.resize(width, 768 - 30); // the screen less a panel
        form.show();
        form.acceptDownloadedArchive(fullArchive(static_cast<std::uint8_t>(major)));
        QCoreApplication::processEvents();
        const QTableView& grid = *form.StringGrid1;
        ASSERT_EQ(grid.model()->columnCount(), major == 2 ? 13 : 7);
        const QFontMetrics metrics(grid.font());
        // A cell draws its text inside a margin on each side.
        const int margin = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid);
        int total = 0;
        for (int c = 0; c < grid.model()->columnCount(); ++c) {
            const int columnWidth = grid.columnWidth(c);
            total += columnWidth;
            const QString title = grid.model()->headerData(c, Qt::Horizontal).toString();
            const QStringList lines = title.split('\n');
            EXPECT_LE(lines.size() * metrics.lineSpacing(), grid.horizontalHeader()->height())
                << title.toStdString();
            for (const QString& line : lines)
                EXPECT_LE(metrics.horizontalAdvance(line) + 2 * margin, columnWidth)
                    << line.toStdString();
            int widest = 0;
            QString widestText;
            for (int r = 1; r < form.table().gridRowCount(); ++r) {
                const QString text = form.table().text(r, c);
                if (metrics.horizontalAdvance(text) > widest) {
                    widest = metrics.horizontalAdvance(text);
                    widestText = text;
                }
            }
            EXPECT_LE(widest + 2 * margin, columnWidth) << widestText.toStdString();
        }
        EXPECT_LE(total, grid.viewport()->width());
        EXPECT_GE(total, grid.viewport()->width() - 13) << "the columns fill the grid";
        EXPECT_EQ(grid.horizontalScrollBar()->maximum(), 0);
        EXPECT_EQ(form.table().text(999, 0), "999");
        script.expectMessage("Сохранить файл", platform::ui::Button::No);
        form.N4->trigger();
    }
    // The report keeps the titles in one line each.
    EXPECT_EQ(form.table().text(0, 6), "Прочность, МПа");
}

TEST(MainWindowTable, ZeroRecordsKeepOnlyTheHeaderRow) {
    QTemporaryDir dir;
    const QString emptyFile = writeEmptyArchive(dir, 2);

    ScriptedDialogs script;
    TForm1 form;
    openFile(form, script, dataFile("sample-v1.db"));
    openFile(form, script, emptyFile);
    EXPECT_EQ(form.table().gridRowCount(), 1);
    EXPECT_EQ(form.table().columnCount(), 13);
    EXPECT_FALSE(form.StringGrid1->isHidden());
    EXPECT_EQ(form.StatusPanel0->text(), "Готово");
    // Nothing to delete.
    form.ToolButton8->trigger();
    EXPECT_EQ(form.archive().RecordCount, 0);
    EXPECT_EQ(form.table().gridRowCount(), 1);
}

TEST(MainWindowTable, DeletingRowTwoOfFourKeepsNumbersAndArchiveInStep) {
    ScriptedDialogs script;
    TForm1 form;
    // Record i has 15 impacts of (i + 1) MPa.
    const auto impacts = [](int i) -> std::uint16_t {
        return static_cast<std::uint16_t>(10 * (i + 1));
    };
    form.acceptDownloadedArchive(downloaded(2, 4, impacts));
    ASSERT_EQ(numbers(form), (QStringList{"1", "2", "3", "4"}));
    // The user picks row 2 and then tries to add rows 3 and 4 to the selection: one row at a
    // time is highlighted, and that row is the one deleted.
    form.show();
    clickRow(form, 2);
    clickRow(form, 4, Qt::ShiftModifier);
    clickRow(form, 2, Qt::ControlModifier);
    clickRow(form, 3, Qt::ControlModifier);
    clickRow(form, 2);
    EXPECT_EQ(selectedRows(form), std::vector<int>{2});
    EXPECT_EQ(form.currentRow(), 2);
    EXPECT_EQ(form.StatusPanel1->text(),
              "Промежуточные значения: " + QStringLiteral("2,0; ").repeated(15));
    form.ToolButton8Click();

    EXPECT_EQ(numbers(form), (QStringList{"1", "3", "4"}));
    EXPECT_EQ(form.table().text(2, 6), "10,2") << "the rows move up with their texts";
    Archive expected = downloaded(2, 4, impacts);
    expected.Records[1] = expected.Records[2];
    expected.Records[2] = expected.Records[3];
    expected.Records[3] = {};
    expected.RecordCount = 3;
    expected.CellNumbers = {1, 3, 4};
    EXPECT_EQ(form.archive(), expected);
    EXPECT_EQ(form.currentRow(), 2) << "the next row takes the deleted row's place";
    EXPECT_EQ(selectedRows(form), std::vector<int>{2});
    EXPECT_EQ(form.StatusPanel1->text(),
              "Промежуточные значения: " + QStringLiteral("3,0; ").repeated(15))
        << "the status bar follows the row that is current now";

    // "Правка" -> "Удалить строку" deletes the current row as the button does; the last row's
    // deletion makes the row above it current.
    ASSERT_TRUE(form.MenuEdit->actions().contains(form.ToolButton8));
    form.selectRow(3);
    form.ToolButton8->trigger();
    EXPECT_EQ(numbers(form), (QStringList{"1", "3"}));
    EXPECT_EQ(form.archive().RecordCount, 2);
    EXPECT_EQ(form.archive().record(1)->Strength(), 102);
    EXPECT_EQ(form.StatusPanel1->text(),
              "Промежуточные значения: " + QStringLiteral("3,0; ").repeated(15));
    form.ToolButton8->trigger();
    form.ToolButton8->trigger();
    EXPECT_EQ(form.table().gridRowCount(), 1);
    EXPECT_EQ(form.StatusPanel1->text(), "") << "no row, no values";

    // The table that a later "Открыть" fills is numbered anew (the change is not saved).
    script.expectMessage("Сохранить файл", platform::ui::Button::No);
    openFile(form, script, dataFile("sample-v2.db"));
    EXPECT_EQ(numbers(form), (QStringList{"1", "2", "3"}));
}

TEST(MainWindowTable, SelectingARowListsItsImpacts) {
    ScriptedDialogs script;
    TForm1 form;
    openFile(form, script, dataFile("sample-v2.db"));
    // The first row is current and its values are listed. Marked 0x8064 stands for 10,0; 0x8000
    // is an ordinary 3276,8.
    const QString firstOfV2 = "Промежуточные значения: 35,2; 36,0; 34,8; 10,0; 3276,8; ";
    EXPECT_EQ(form.StatusPanel1->text(), firstOfV2);
    EXPECT_EQ(form.StatusPanel2->text(), "График - двойной клик по строке");
    form.selectRow(2);
    form.selectRow(1);
    EXPECT_EQ(form.StatusPanel1->text(), firstOfV2);
    EXPECT_EQ(form.StatusPanel2->text(), "График - двойной клик по строке");
    form.selectRow(2);
    const QString longest = "Промежуточные значения: " + QStringLiteral("3276,7; ").repeated(15);
    EXPECT_EQ(form.StatusPanel1->text(), longest);
    // A wide window shows all of it, more than 600 pixels; a window on a 1024-pixel screen keeps
    // its width (the panel narrows and its tip holds every value), and the hint stays whole.
    const int needed = form.StatusPanel1->fontMetrics().horizontalAdvance(longest);
    ASSERT_GT(needed, 600);
    form.resize(1600, 700);
    form.show();
    QCoreApplication::processEvents();
    EXPECT_GE(form.StatusPanel1->contentsRect().width(), needed);
    EXPECT_LE(form.minimumSizeHint().width(), 1024);
    form.resize(1024, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.width(), 1024);
    EXPECT_EQ(form.StatusPanel1->toolTip(), longest);
    EXPECT_GE(form.StatusPanel2->contentsRect().width(),
              form.StatusPanel2->fontMetrics().horizontalAdvance(form.StatusPanel2->text()));
    EXPECT_LE(form.StatusPanel2->geometry().right(), form.StatusBar1->width());

    // A record with all 15 impacts 0 shows only the leading text.
    form.acceptDownloadedArchive(downloaded(1, 2, [](int i) -> std::uint16_t { return i * 5; }));
    form.selectRow(2);
    EXPECT_EQ(form.StatusPanel1->text(),
              "Промежуточные значения: " + QStringLiteral("0,5; ").repeated(15));
    form.selectRow(1);
    EXPECT_EQ(form.StatusPanel1->text(), "Промежуточные значения: ");
    EXPECT_EQ(form.StatusPanel2->text(), "График - двойной клик по строке");
}

// Another archive in the table: the status bar lists the impacts of its current row, never those
// of the archive shown before, and an empty table lists none.
TEST(MainWindowTable, AnotherArchiveReplacesTheImpactsInTheStatusBar) {
    QTemporaryDir dir;
    const QString emptyFile = writeEmptyArchive(dir, 1);

    ScriptedDialogs script;
    TForm1 form;
    openFile(form, script, dataFile("sample-v2.db"));
    form.selectRow(2);
    ASSERT_EQ(form.StatusPanel1->text(),
              "Промежуточные значения: " + QStringLiteral("3276,7; ").repeated(15));
    openFile(form, script, dataFile("sample-v1.db"));
    EXPECT_EQ(form.currentRow(), 1);
    EXPECT_EQ(form.StatusPanel1->text(), ImpactListText(form.archive(), 0));
    EXPECT_NE(form.StatusPanel1->text(),
              "Промежуточные значения: " + QStringLiteral("3276,7; ").repeated(15));
    form.acceptDownloadedArchive(downloaded(2, 3, [](int i) -> std::uint16_t { return 10 + i; }));
    EXPECT_EQ(form.StatusPanel1->text(),
              "Промежуточные значения: " + QStringLiteral("1,0; ").repeated(15));
    script.expectMessage("Сохранить файл", platform::ui::Button::No);
    openFile(form, script, emptyFile);
    EXPECT_EQ(form.StatusPanel1->text(), "");
    EXPECT_EQ(form.StatusPanel2->text(), "");
}

TEST(MainWindowTable, DownloadEmptiesTheRowsThenTakesTheWholeArchive) {
    ScriptedDialogs script;
    TForm1 form;
    openFile(form, script, dataFile("sample-v1.db"));
    EXPECT_FALSE(form.archive().ArchiveDownloaded);

    form.clearTableTexts();
    EXPECT_EQ(form.table().gridRowCount(), 4);
    EXPECT_EQ(gridRow(form, 0)[0], "№");
    EXPECT_EQ(gridRow(form, 3), QStringList(7, QString()));

    form.setStatus(QStringLiteral("Читаю архив:"));
    const Archive archive = downloaded(2, 5);
    form.acceptDownloadedArchive(archive);
    EXPECT_EQ(form.StatusPanel0->text(), "Отображаю");
    EXPECT_EQ(form.archive(), archive);
    EXPECT_TRUE(form.archive().ArchiveDownloaded);
    EXPECT_EQ(numbers(form), (QStringList{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(form.table().columnCount(), 13);
    EXPECT_TRUE(form.SaveArchive->isEnabled());
}
