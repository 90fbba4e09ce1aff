// The reports of the six tabs as a user reaches them: the preview, printing, "Экспорт в Excel"
// read back by independent readers, and the export of the command line.

#include "comload/core/measurementtable.h"
#include "comload/forms/comloadreport.h"
#include "comload/forms/commandline.h"
#include "comload/forms/measurementmodel.h"
#include "comload/forms/tform1.h"
#include "platform/report/previewwindow.h"
#include "platform/report/reportexport.h"
#include "platform/report/xlsxexport.h"
#include "platform/testing/menus.h"
#include "platform/testing/programrun.h"
#include "platform/testing/readers.h"
#include "platform/testing/scripteddialogs.h"
#include "platform/testing/testsupport.h"
#include "windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QScrollArea>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>

using namespace comload;
using platform::report::PreparedReport;
using platform::report::PreviewWindow;
using platform::testing::ScriptedDialogs;

namespace {

MeasurementRow row(double n, int mode, double r, int type = 3) {
    MeasurementRow m;
    m.N = n;
    m.MODE = mode;
    m.R = r;
    m.TYPE = type;
    m.DATE = QStringLiteral("05.03.2021");
    m.TIME = QStringLiteral("10:30:05");
    m.DIR = QStringLiteral("д");
    m.K_C = 1.05;
    m.B_135 = QStringLiteral("B25");
    m.V_135 = 12.5;
    m.MATERIAL = QStringLiteral("тяж. бетон на граните");
    m.ARTICLE = mode ? QStringLiteral("4") : QStringLiteral("колонна");
    m.COMMENT = QStringLiteral("строка %1").arg(n);
    return m;
}

// `count` rows of ЗОРБЕЛ.03 (or `type`): basic ones with R 10.0, 10.1, …, and every fifth an
// individual one.
std::vector<MeasurementRow> rows(int count, int type = 3) {
    std::vector<MeasurementRow> result;
    for (int i = 0; i < count; ++i)
        result.push_back(row(i + 1, i % 5 == 4 ? 1 : 0, 10 + i / 10.0, type));
    return result;
}

// A report line's cells as the readers give them: "n:25.3" for a number, "s:text" for a text,
// blanks left out.
QStringList typedCells(const QStringList& texts) {
    QStringList cells;
    for (const QString& text : texts) {
        if (text.isEmpty())
            continue;
        if (const std::optional<double> number = platform::report::cellNumber(text))
            cells << "n:" + QString::number(*number, 'g', QLocale::FloatingPointShortest);
        else
            cells << "s:" + text;
    }
    return cells;
}

std::vector<QStringList> withoutBlanks(const std::vector<QStringList>& rows) {
    std::vector<QStringList> result;
    for (QStringList cells : rows) {
        cells.removeAll(QString());
        if (!cells.isEmpty())
            result.push_back(cells);
    }
    return result;
}

// The preview's box "Найти".
QLineEdit* findBoxOf(PreviewWindow& preview) {
    for (QLineEdit* box : preview.findChildren<QLineEdit*>()) {
        if (box->placeholderText() == "Найти")
            return box;
    }
    return nullptr;
}

class Reports : public tests::WindowTest {
protected:
    // "Предварительный просмотр" through its tool button.
    PreviewWindow* preview() {
        form_.ToolButton4->trigger();
        return form_.findChild<PreviewWindow*>();
    }
    static QStringList titleTexts(const PreparedReport& report) {
        return report.pages().front().lines.front().texts();
    }
    static QStringList column(const PreparedReport& report, int c) {
        QStringList texts;
        for (const QStringList& line : platform::report::dataLineTexts(report))
            texts << line.at(c);
        return texts;
    }
};

} // namespace

TEST_F(Reports, TheCommandsDoNothingWithoutATable) {
    for (QAction* command : {form_.ToolButton4, form_.ToolButton5, form_.Excel1})
        command->trigger();
    form_.ToolButton5Click();
    form_.exp2excel();
    EXPECT_EQ(form_.findChild<PreviewWindow*>(), nullptr);
    EXPECT_TRUE(dialogs_.files.empty());
    EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(Reports, EachTabPreviewsItsOwnTemplate) {
    struct Case {
        const char* image;
        int type, tab;
        const char* instrument;
        const char* archive;
        QStringList header;
    };
    const Case cases[] = {
        {"zorb03-current",
         3,
         1,
         "ЗОРБЕЛ.03",
         "Архив базовых зависимостей",
         {"N", "Дата", "Время", "Участок\n(Констр.)", "R, МПа", "Класс бетона B", "V, %",
          "Материал", "Изделие", "Напр.\nудара", "Возраст", "Услов. стар.", "Kc", "Примеч."}},
        {"zorb03-current",
         3,
         2,
         "ЗОРБЕЛ.03",
         "Архив индивидуальных зависимостей",
         {"N", "Дата", "Время", "Участок\n(Констр.)", "R, МПа", "Класс бетона B", "V, %",
          "Индивид.\nзависим. №", "Изделие\n(Материал)", "Напр.\nудара", "Kc", "Sт", "Примеч."}},
        {"zorb01",
         1,
         3,
         "ЗОРБЕЛ.01",
         "Архив базовых зависимостей",
         {"N", "Участок\n(Конструкция)", "R, МПа", "Изделие", "Направление\nудара", "Kc",
          "Примечание"}},
        {"zorb01",
         1,
         4,
         "ЗОРБЕЛ.01",
         "Архив индивидуальных зависимостей",
         {"N", "Участок\n(Конструкция)", "R, МПа", "Индивид.\nзависим. №", "Изделие",
          "Напр.\nудара", "Kc", "Sт, МПа", "Примечание"}},
        {"zorb02",
         5,
         5,
         "ЗОРБЕЛ.02",
         "Архив базовых зависимостей",
         {"N", "Дата", "Время", "Участок\n(Конструкция)", "R, МПа", "Направление\nудара", "Kc",
          "Примечание"}},
        {"zorb02",
         5,
         6,
         "ЗОРБЕЛ.02",
         "Архив индивидуальных зависимостей",
         {"N", "Дата", "Время", "Участок\n(Констр.)", "R, МПа", "Индивид.\nзависим. №",
          "Напр.\nудара", "Kc", "Примеч."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        if (!form_.tableOpen() || form_.instrumentType() != c.type)
            create(c.image, c.type);
        show(c.tab);
        PreviewWindow* shown = preview();
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->isVisible());
        EXPECT_TRUE(shown->isModal());
        const PreparedReport& report = shown->report();
        EXPECT_EQ(titleTexts(report), QStringList({c.instrument, c.archive}));
        EXPECT_EQ(report.pages().front().lines.at(1).texts(), c.header);
        EXPECT_EQ(report.layout().page.orientation, platform::report::Orientation::Landscape);
        // The rows the tab shows, in its order, with the cells as the grid shows them.
        const MeasurementModel& tab = form_.model(c.tab);
        ASSERT_EQ(platform::report::dataLineTexts(report).size(),
                  static_cast<std::size_t>(tab.rowCount()));
        EXPECT_EQ(column(report, 0).at(0), tab.index(0, 0).data().toString());
        // ЗОРБЕЛ.01 opens at 100 % with the exports as "save"; the others fit the whole page.
        const bool zorb01 = c.tab == 3 || c.tab == 4;
        EXPECT_EQ(shown->fit(), zorb01 ? PreviewWindow::Fit::None : PreviewWindow::Fit::WholePage);
        EXPECT_EQ(shown->exportActions().size(), zorb01 ? 4u : 0u);
        if (!zorb01) { // the whole sheet in the room the shown window has, filling it one way
            QApplication::processEvents();
            const auto* area = shown->findChild<QScrollArea*>();
            const QSize room = area->viewport()->size();
            const QSize sheet = area->widget()->size();
            EXPECT_TRUE(sheet.width() <= room.width() && sheet.height() <= room.height());
            EXPECT_TRUE(room.width() - sheet.width() <= 2 || room.height() - sheet.height() <= 2)
                << sheet.width() << "x" << sheet.height() << " in " << room.width() << "x"
                << room.height();
        }
        shown->close();
    }
    EXPECT_EQ(form_.findChildren<PreviewWindow*>().size(), 1);

    // The first ЗОРБЕЛ.03 row: numbers in the templates' formats, the direction as its arrow.
    create("zorb03-current", 3);
    show(1);
    EXPECT_EQ(platform::report::dataLineTexts(preview()->report()).at(0),
              QStringList({"1", "01.01.2009", "00:05:00", "", "25,3", "-", "12,3",
                           "тяж. бетон на граните", "фундаментный блок", "↑", "28 суток", "ТВО",
                           "1,05", ""}));
}

// "Печать" and the preview's print ask nothing: the report goes to the default printer, and
// without a printer a box says so.
TEST_F(Reports, PrintingGoesToTheDefaultPrinterOrSaysThereIsNone) {
    open(rows(80));
    show(1);
    PreviewWindow* shown = preview();
    dialogs_.expectMessage("Принтер не установлен");
    shown->printAction()->trigger();
    shown->close();
    dialogs_.expectMessage("Принтер не установлен");
    form_.ToolButton5->trigger();
    ASSERT_EQ(dialogs_.messages.size(), 2u);
    for (const platform::ui::Message& box : dialogs_.messages) {
        EXPECT_EQ(box.text, "Принтер не установлен");
        EXPECT_EQ(box.caption, "Ошибка");
        EXPECT_EQ(box.icon, platform::ui::Icon::Error);
    }

    const QString printed = dir_.filePath("printed.pdf");
    dialogs_.setDefaultPrinter(printed);
    form_.ToolButton5->trigger();
    const QString text = platform::testing::pdfText(printed);
    EXPECT_TRUE(text.startsWith("ЗОРБЕЛ.03 Архив базовых зависимостей")) << text.toStdString();
    EXPECT_TRUE(text.contains("Стр. 3 из 3"));
    EXPECT_EQ(dialogs_.printerSetups, 0);
    EXPECT_EQ(dialogs_.messages.size(), 2u);
}

TEST_F(Reports, ASortedTabPrintsInItsOrderAndOnlyItsRows) {
    open(rows(12));
    show(1);
    form_.model(1).sortBy(4, SortMark::SortedUp); // R, descending
    EXPECT_EQ(column(preview()->report(), 0),
              QStringList({"12", "11", "9", "8", "7", "6", "4", "3", "2", "1"}));
    preview()->close();
    show(2); // the table's order holds on the other tab too
    const PreparedReport individual = preview()->report();
    EXPECT_EQ(column(individual, 0), QStringList({"10", "5"}));
    EXPECT_EQ(column(individual, 7), QStringList({"4", "4"})); // the dependency, format "0"
}

TEST_F(Reports, ALongReportRepeatsTheHeaderAndNumbersItsPages) {
    open(rows(80)); // 64 basic rows: 29 on the first page, 32 on the second, 3 on the third
    show(1);
    const PreparedReport& report = preview()->report();
    ASSERT_EQ(report.pageCount(), 3);
    int dataLines = 0;
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        const auto& lines = report.pages()[static_cast<std::size_t>(p)].lines;
        const std::size_t header = p == 0 ? 1 : 0; // below the title on the first page
        EXPECT_EQ(lines.at(header).texts().at(0), "N");
        EXPECT_EQ(lines.at(header).texts().at(4), "R, МПа");
        EXPECT_EQ(lines.back().texts(), QStringList({QStringLiteral("Стр. %1 из 3").arg(p + 1)}));
        for (const auto& line : lines)
            dataLines += line.row >= 0;
    }
    EXPECT_EQ(dataLines, 64);
}

TEST_F(Reports, TheZorb01PreviewFindsATextPageByPage) {
    open(rows(80, 1));
    show(3);
    PreviewWindow* shown = preview();
    QLineEdit* findBox = findBoxOf(*shown);
    ASSERT_NE(findBox, nullptr);
    EXPECT_TRUE(shown->findAction()->isVisible());
    const auto find = [&](const QString& text) {
        findBox->setText(text);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(findBox, &enter);
        return shown->currentPage();
    };
    EXPECT_EQ(find("СТРОКА 71"), 1); // the 57th basic row, on the second page
    EXPECT_EQ(find("строка 71"), 1); // found again after going round
    EXPECT_TRUE(dialogs_.messages.empty());
    dialogs_.expectMessage("Текст \"строка 70\" не найден.");
    EXPECT_EQ(find("строка 70"), 1); // an individual row: not on this tab
    EXPECT_EQ(dialogs_.messageTexts(), QStringList({"Текст \"строка 70\" не найден."}));
    EXPECT_EQ(find("Стр. 3 из 3"), 2);

    form_.N6Click(); // no box on the other reports
    open(rows(3));
    EXPECT_FALSE(preview()->findAction()->isVisible());
}

TEST_F(Reports, ExcelExportWritesTheReportThatTheReadersFindAndOpensIt) {
    open(rows(400));
    show(1);
    const QDir folder(dir_.path());
    const QStringList before = folder.entryList(QDir::Files);

    const std::size_t dialogsBefore = dialogs_.files.size(); // "Открыть"'s
    form_.Excel1->trigger(); // cancelled: nothing written, nothing opened
    ASSERT_EQ(dialogs_.files.size(), dialogsBefore + 1);
    const platform::ui::FileRequest asked = dialogs_.files.back().request;
    EXPECT_TRUE(dialogs_.files.back().save);
    EXPECT_EQ(asked.filter, "Книга Excel|*.xls|Книга Excel 2007|*.xlsx");
    EXPECT_EQ(asked.filterIndex, 1);
    EXPECT_EQ(asked.defaultExtension, "xls");
    EXPECT_TRUE(asked.fileName.isEmpty());
    EXPECT_EQ(folder.entryList(QDir::Files), before);
    EXPECT_TRUE(dialogs_.openedDocuments.isEmpty());

    const QString xls = dir_.filePath("отчет.xls");
    dialogs_.answerFile(xls);
    for (QAction* item : form_.PopupMenu1->actions()) {
        if (platform::testing::visibleCaption(item->text()) == "Экспорт")
            item->trigger();
    }
    EXPECT_EQ(dialogs_.openedDocuments, QStringList({xls}));
    EXPECT_TRUE(dialogs_.messages.empty());

    // Every cell of the report, texts as texts and numbers as numbers, for both readers.
    std::vector<QStringList> expected;
    for (const QStringList& line :
         platform::report::lineTexts(prepareTabReport(form_.Dbf1, form_.model(1))))
        expected.push_back(typedCells(line));
    expected = withoutBlanks(expected);
    ASSERT_GT(expected.size(), 320u); // the title, the 320 basic rows, headers and footers
    EXPECT_EQ(withoutBlanks(platform::testing::xlsRowsByXlrd(xls)), expected);
    EXPECT_EQ(withoutBlanks(platform::testing::xlsRowsByFreexl(xls)), expected);
    // The direction is the arrow the rows stand for (↗), never the character the table stores
    // nor what a symbol font's character turns into elsewhere.
    const auto directions = [](const std::vector<QStringList>& rows) {
        QStringList cells;
        for (const QStringList& row : rows) {
            for (const QString& cell : row) {
                if (QStringList({"s:↗", "s:д", "s:#", "s:&", "s:\""}).contains(cell))
                    cells << cell;
            }
        }
        cells.removeDuplicates();
        return cells;
    };
    EXPECT_EQ(directions(platform::testing::xlsRowsByXlrd(xls)), QStringList({"s:↗"}));

    // The second filter writes the newer workbook, with its extension when the name has none;
    // a name typed with the other filter's extension is written in that one's format.
    const QString xlsx = dir_.filePath("отчет.xlsx");
    dialogs_.answerFile(dir_.filePath("отчет"), 2);
    form_.exp2excel();
    EXPECT_EQ(withoutBlanks(platform::testing::workbookRows(xlsx)), expected);
    EXPECT_EQ(directions(platform::testing::workbookRows(xlsx)), QStringList({"s:↗"}));
    const QString typed = dir_.filePath("набрано.xlsx");
    dialogs_.answerFile(typed, 1);
    form_.exp2excel();
    EXPECT_EQ(withoutBlanks(platform::testing::workbookRows(typed)), expected);
    EXPECT_EQ(dialogs_.openedDocuments, QStringList({xls, xlsx, typed}));
    EXPECT_TRUE(dialogs_.messages.empty());

    // A desktop without a program for the file: the file is saved, and the box says where.
    dialogs_.failOpenDocument();
    dialogs_.answerFile(xls);
    dialogs_.expectMessage("Файл " + xls + " существует! Перезаписать?", platform::ui::Button::Yes);
    dialogs_.expectMessage("Файл сохранен: " + xls +
                           ". Не найдена программа, которая открывает такие файлы.");
    form_.exp2excel(); // over the old one: asked, confirmed
    ASSERT_EQ(dialogs_.messages.size(), 2u);
    const platform::ui::Message& box = dialogs_.messages[1];
    EXPECT_EQ(box.text,
              "Файл сохранен: " + xls + ". Не найдена программа, которая открывает такие файлы.");
    EXPECT_EQ(box.icon, platform::ui::Icon::Information);
    EXPECT_EQ(withoutBlanks(platform::testing::xlsRowsByXlrd(xls)), expected);
}

// A report that cannot be written: the window and the command line name the file and the reason,
// and the file that was there stays as it was. The full disk and the file size limit are real,
// for a command line run in a child process of its own (the command line's texts are the
// window's, whatever the reason).
TEST_F(Reports, AFailedExportSaysWhyAndKeepsTheOldFile) {
    const QByteArray old("old");
    const auto writeOld = [&](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(old) == old.size();
    };
    const auto isOld = [&](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) && file.readAll() == old;
    };
    const auto commandLine = [](const QStringList& args) { return Start(ParseCommandLine(args)); };

    // More basic rows than 65 536 worksheet rows hold, with the headers and footers of the pages.
    std::vector<MeasurementRow> many;
    for (int i = 0; i < 62000; ++i)
        many.push_back(row(i + 1, 0, 10 + i % 500 / 10.0));
    open(many);
    show(1);
    const QString xls = dir_.filePath("отчет.xls");
    const QString tooLarge =
        "Таблица слишком велика для формата .xls (не более 65 536 строк) — сохраните в .xlsx";
    ASSERT_TRUE(writeOld(xls));
    dialogs_.answerFile(xls); // over the old one: asked, confirmed
    dialogs_.expectMessage("Файл " + xls + " существует! Перезаписать?", platform::ui::Button::Yes);
    dialogs_.expectMessage("Ошибка сохранения файла!\n" + xls + ": " + tooLarge);
    form_.exp2excel();
    ASSERT_EQ(dialogs_.messages.size(), 2u);
    EXPECT_EQ(dialogs_.messages[1].text, "Ошибка сохранения файла!\n" + xls + ": " + tooLarge);
    EXPECT_EQ(dialogs_.messages[1].icon, platform::ui::Icon::Error);
    EXPECT_TRUE(dialogs_.openedDocuments.isEmpty());
    EXPECT_TRUE(isOld(xls));
    EXPECT_EQ(QDir(dir_.path()).entryList({"*.xls*"}, QDir::Files), QStringList({"отчет.xls"}));

    const QString table = dir_.filePath("small.db");
    write(rows(80), table);
    const QString written = dir_.filePath("written.xls");
    ASSERT_EQ(commandLine({table, "--export", written}), 0);
    constexpr long kRoom = 4096; // bytes: less than the workbook needs
    ASSERT_GT(QFileInfo(written).size(), kRoom);
    const QString disk = dir_.filePath("disk");
    ASSERT_TRUE(QDir(dir_.path()).mkdir("disk"));
    const QString limited = dir_.filePath("limited.xls");
    const QString onDisk = disk + "/full.xls";
    const struct {
        const char* what;
        QString out;
        std::function<bool()> limit;
        const char* reason;
    } cases[] = {
        {"file size limit", limited,
         [&] { return writeOld(limited) && platform::testing::LimitFileSize(kRoom); },
         "Файл превышает допустимый размер"},
        {"full disk", onDisk,
         [&] { return platform::testing::MountSmallDisk(disk, kRoom) && writeOld(onDisk); },
         "Недостаточно места на диске"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const platform::testing::ProgramRun run = platform::testing::RunInChild(c.limit, [&] {
            const int status = commandLine({table, "--export", c.out});
            return isOld(c.out) ? status : 3;
        });
        if (run.exitCode == platform::testing::kChildUnprepared) {
            std::printf("(%s: not allowed here, not tried)\n", c.what);
            continue;
        }
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(
            run.err.toStdString(),
            ("comload: Ошибка сохранения файла! " + c.out + ": " + c.reason + "\n").toStdString());
    }
    EXPECT_TRUE(isOld(limited));
}

TEST_F(Reports, TheCommandLineExportsATabWithoutAWindow) {
    const QString table = dir_.filePath("archive.db");
    write(rows(80), table);
    const auto run = [&](const QStringList& args) {
        const CommandLine line = ParseCommandLine(args);
        EXPECT_TRUE(line.error.isEmpty()) << line.error.toStdString();
        ::testing::internal::CaptureStderr();
        const int status = Start(line);
        return std::make_pair(status,
                              QString::fromStdString(::testing::internal::GetCapturedStderr()));
    };

    // The default tab is the first one shown: the basic rows, on three pages.
    const QString pdf = dir_.filePath("report.pdf");
    EXPECT_EQ(run({table, "--export", pdf}).first, 0);
    const QString text = platform::testing::pdfText(pdf);
    EXPECT_TRUE(text.startsWith("ЗОРБЕЛ.03 Архив базовых зависимостей"));
    for (const char* page : {"Стр. 1 из 3", "Стр. 2 из 3", "Стр. 3 из 3"})
        EXPECT_TRUE(text.contains(page)) << page;
    EXPECT_EQ(text.count("Примеч."), 3);

    const QString csv = dir_.filePath("report.csv");
    EXPECT_EQ(run({table, "--export", csv, "--tab", "2"}).first, 0);
    const auto csvRows = platform::testing::csvRows(csv);
    EXPECT_EQ(csvRows.at(0), QStringList({"ЗОРБЕЛ.03", "Архив индивидуальных зависимостей"}));
    EXPECT_EQ(csvRows.at(2).mid(0, 10),
              QStringList({"5", "05.03.2021", "10:30:05", "", "10,4", "B25", "12,5", "4",
                           "тяж. бетон на граните",
                           "вверх 45°"})); // 1251 has no arrows: the direction in words

    // A damaged table: its message, a failure and no file.
    const QString damaged = dir_.filePath("damaged.db");
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a table");
    }
    const QString xls = dir_.filePath("damaged.xls");
    const auto [status, err] = run({damaged, "--export", xls});
    EXPECT_NE(status, 0);
    EXPECT_EQ(err.trimmed(), "База данных повреждена !");
    EXPECT_FALSE(QFile::exists(xls));

    // Usage faults.
    for (const QStringList& args :
         {QStringList{"--export", pdf}, QStringList{table, "--export", pdf, "--tab", "7"},
          QStringList{table, "--export", pdf, "--append"}})
        EXPECT_FALSE(ParseCommandLine(args).error.isEmpty()) << args.join(' ').toStdString();
}
