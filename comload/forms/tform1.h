#pragma once
// The main window of comload, "ЗОРБЕЛ": the open measurement table on its tabs and the file
// commands of the menu "Файл" ("Создать", "Открыть", "Дополнить", "Сохранить", "Закрыть", the
// hidden "Загрузить bin файл", "Выход"). It owns the table, the program's flash image and the
// default folder of the file dialogs ("Default_dir" in the settings).
//
// Every change the window writes (a typed value, deleted rows, new numbers, an append, a new
// table) runs on a worker thread, one at a time, while the window repaints and scrolls; the
// outcome is shown from the window's event loop. Typed values wait their turn behind each other;
// the commands that change the table are off while anything is written, and closing the table or
// the window waits for the writes.

#include "comload/core/flashdecoders.h"
#include "comload/core/instrumentimage.h"
#include "comload/session/backgroundwrite.h"
#include "comload/session/tablesessions.h"
#include "platform/dbf/table.h"

#include <QMainWindow>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QTabWidget;
class QTableView;
class QToolBar;

namespace comload {

// The caption of the main window's error boxes.
inline const QString kErrorCaption = QStringLiteral("Ошибка");

class MeasurementModel;
class TableOrder;
class TForm5;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The download of "Создать" and "Дополнить": fills the image and returns true when the download
    // dialog ended with OK. The window runs the download dialog unless another step is set.
    using DownloadStep = std::function<bool(QWidget* parent, InstrumentImage& image)>;
    void setDownloadStep(DownloadStep step) { download_ = std::move(step); }

    // Commands of the menu "Файл".
    void N2Click();    // "Создать"
    void N3Click();    // "Открыть"
    void N4Click();    // "Дополнить"
    void N5Click();    // "Сохранить"
    void N6Click();    // "Закрыть"
    void bin1Click();  // "Загрузить bin файл" (hidden)
    void Dsjl1Click(); // "Выход"
    void SV1Click(); // "Расчет S && V": the statistics dialog over the current tab's letters
    void N34Click(); // "Диаграмма": the diagram of the grid's current row, modal

    // Reports of the current tab; nothing without an open table.
    void ToolButton4Click(); // "Предварительный просмотр"
    void ToolButton5Click(); // "Печать"
    void Excel1Click();      // "Экспорт в Excel", context "Экспорт"
    void exp2excel();

    // Writes the new table of a session that has its name and its image (whole or not at all)
    // off the window's thread, and opens it once written.
    void Create_DB(std::shared_ptr<CreateTableSession> session);
    // Opens a table file; "База данных повреждена !" and the no-table state when it cannot.
    bool Open_DB(const QString& fileName);
    void Save_DB();
    void Close_DB();
    void en_but();
    void dis_but();
    void tab_vis_en();
    void tab_vis_dis();

    // Commands of the views.
    void N36Click(); // "Удалить строки", context "Удалить"
    void N31Click(); // "Выровнять столбцы"
    void N20Click(); // "Убрать сортировку"
    void N37Click(); // "Перенумировать"
    void N28Click(); // "Задать цвет"
    void N29Click(); // "Убрать цвет"
    void N30Click(); // "Убрать все цвета"
    void N23Click(); // "Помощь", F1
    void N24Click(); // "О программе..."
    void clear_sort(int tab);
    void fit_columns(int tab);
    void clear_colors(int tab);
    // Column layouts of the grids in the settings values Table_1 … Table_6.
    void load_layout_all();
    void save_layout_all();
    void load_layout(const QString& value, int tab);
    void save_layout(const QString& value, int tab);

    // The tab's columns of material, product and comment: these give way first on a narrow screen.
    std::vector<bool> freeTextColumns(int tab);

    // The tab shown (1..6), 0 when none.
    int currentTab() const;
    MeasurementModel& model(int tab) { return *models_.at(static_cast<std::size_t>(tab - 1)); }

    bool tableOpen() const { return Dbf1.isOpen(); }
    // A write runs or waits its turn (or its outcome is being shown).
    bool writing() const { return writer_->running() || !changes_.empty(); }
    bool modified() const { return modified_; }
    void setModified(bool modified); // an edit begun or rows deleted
    int instrumentType() const { return InstrumentType; }
    QString defaultDir() const { return defaultDir_; }
    platform::dbf::Table& table() { return Dbf1; }
    InstrumentImage& image() { return *image_; }

    // Components.
    QTabWidget* PageControl1 = nullptr;
    std::array<QTableView*, 6> DBGridPro{};
    QToolBar* ToolBar1 = nullptr;
    QMenu* MenuFile = nullptr;
    QAction* N2 = nullptr;          // "Создать", tool button 1
    QAction* N3 = nullptr;          // "Открыть", tool button 2
    QAction* N4 = nullptr;          // "Дополнить"
    QAction* N5 = nullptr;          // "Сохранить", tool button 3
    QAction* N6 = nullptr;          // "Закрыть"
    QAction* ToolButton4 = nullptr; // "Предварительный просмотр", tool button 4
    QAction* ToolButton5 = nullptr; // "Печать", tool button 5
    QAction* bin1 = nullptr;        // "Загрузить bin файл", never visible
    QAction* Dsjl1 = nullptr;       // "Выход"
    QAction* N36 = nullptr;         // "Удалить строки"
    QAction* N31 = nullptr;         // "Выровнять столбцы"
    QAction* N28 = nullptr;         // "Задать цвет"
    QAction* N29 = nullptr;         // "Убрать цвет"
    QAction* N30 = nullptr;         // "Убрать все цвета"
    QAction* N20 = nullptr;         // "Убрать сортировку", tool button 6
    QAction* Excel1 = nullptr;      // "Экспорт в Excel"
    QAction* N37 = nullptr;         // "Перенумировать"
    QAction* SV1 = nullptr;         // "Расчет S && V"
    QAction* N34 = nullptr;         // "Диаграмма" (context menu)
    QAction* N23 = nullptr;         // "Помощь", tool button 7, F1
    QAction* N24 = nullptr;         // "О программе..."
    QMenu* PopupMenu1 = nullptr;    // the context menu of the tabs and grids
    TForm5* Form5 = nullptr;        // the diagram window "График", made with the main window
    QLabel* WriteState = nullptr; // the status bar's "Подождите, идет запись …" during a write

    platform::dbf::Table Dbf1;
    int InstrumentType = 0;

protected:
    void closeEvent(QCloseEvent* event) override; // FormClose

private:
    void FormCreate();
    void buildCommands();
    void buildTabs();
    void setTableLook(bool open);
    void setCaption(const QString& title);
    void showTableCaption(const QString& fileName);
    QString tableFileName() const; // the open table's file name, without its folder
    // A question with "Да" and "Нет"; true for "Да".
    bool confirmed(const QString& question);
    // The next (1) or previous (-1) tab shown, round the end.
    void showNeighbourTab(int step);
    void refreshViews();
    void TabSheetShow(int tab); // TabSheet1Show … TabSheet6Show
    void keepColumnsReadable(int tab);
    void showSortMark(int tab);
    void DBGridPro2InitEdit();
    // After a decoding the grids of the data's generation hide the columns its rows leave empty
    // (a ЗОРБЕЛ.01: class and variation).
    void hideEmptyColumns();
    // What the sessions of "Создать" and "Дополнить" get from the window: its question before a
    // file is replaced, its download dialog (Cancelled when it ends without an image).
    ReplaceQuestion replaceQuestion();
    ImageSource downloadSource();
    // A failed outcome in an error box (nothing for Cancelled); true for a good one.
    bool shown(const SessionOutcome& outcome);
    // Whether a copy saved as another file may be written at `fileName` (checkNewTableName with
    // the window's question and its table): the place its write takes, or none (the user was told
    // why, or did not want the file replaced).
    std::optional<platform::files::Place> newTablePlace(const QString& fileName);
    void createWritten(const QString& fileName, const SessionOutcome& made);

    // A change of the open table, written off the window's thread.
    struct TableChange {
        std::function<platform::dbf::Status(platform::dbf::Table&)> write; // on the worker
        std::function<void(const platform::dbf::Status&)> done; // on the window's thread, once
        bool typed = false; // a typed value: more typing may follow it (it moves no row)
    };
    void changeTable(TableChange change);
    void startNextChange();
    void changeWritten(TableChange& change, const platform::dbf::Status& status);
    void startWrite(const QString& fileName, bool typed, BackgroundWrite::Job job);
    void writeEnded();
    void showWriting();
    bool typingAllowed() const;
    // Runs `step` once nothing is written any more: at once when nothing is.
    void whenWritten(std::function<void()> step);
    void runWhenWritten();
    // Waits for every write, each outcome shown: what closing the table does first.
    void finishWrites();
    // The file was replaced or removed behind the window: the changes were not written. The
    // user may save the table as it is held to another file, where they are then written.
    void offerSaveAs(std::vector<TableChange> unwritten);
    void writeTypedValue(MeasurementModel* model, std::int64_t row, int field,
                         const platform::dbf::Value& value, const QString& title);
    // A failed write: a value the column cannot take with the column's refusal, any other with
    // its own message (the file and the reason). Nothing for Replaced, which offerSaveAs told.
    void showWriteFailure(const platform::dbf::Status& status, const QString& column = {});
    struct TableCommand {
        QAction* action;
        bool changesTable = false;
        bool offered = true;
    };
    std::vector<TableCommand> tableCommands() const;
    void enableTableCommands(bool open);

    std::unique_ptr<InstrumentImage> image_;
    DownloadStep download_;
    QString defaultDir_;
    bool modified_ = false;
    bool quitting_ = false; // "Выход": the window closes without its closing steps
    std::unique_ptr<BackgroundWrite> writer_;
    std::deque<TableChange> changes_; // waiting their turn
    bool jobRunning_ = false;         // on the worker now (not: its outcome being shown)
    bool typedRunning_ = false;       // … and it is a typed value
    QString writingFile_;
    std::vector<std::function<void()>> whenWritten_;
    TableOrder* order_ = nullptr; // the open table's one order, shared by the tabs
    std::array<MeasurementModel*, 6> models_{};
    std::array<int, 6> fittedWidths_{}; // each grid's width when its columns were last fitted
};

} // namespace comload
