#pragma once
// The main window of diskview: the two result tables on two tabs, the menu and the status bar.

#include "diskview/core/archivebuffer.h"
#include "diskview/core/archivesearch.h"
#include "diskview/forms/resulttablemodel.h"

#include <QMainWindow>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QStatusBar;
class QTabWidget;
class QTableView;

namespace diskview {

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Reads the archive file and refills the main table. A file that cannot be read (a folder, a
    // pipe, no permission) is named in a message and leaves the window as it was: false.
    bool LoadArchive(const QString& path);

    int activePageIndex() const;
    ResultTableModel& mainTable() { return *mainModel_; }
    ResultTableModel& individualTable() { return *individualModel_; }
    ResultTableModel& activeTable();
    QTableView& activeView();

    // The lines "Сохранить как..." writes for the active table.
    QStringList activeTableLines() const;

    // Components, named as the window's parts are known.
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QTableView* NextGrid62 = nullptr; // main table
    QTableView* NextGrid61 = nullptr; // individual table
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanel0 = nullptr;
    QLabel* StatusPanel1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

    QMenu* MenuFile = nullptr;
    QMenu* MenuEdit = nullptr;
    QMenu* MenuExport = nullptr;
    QMenu* MenuHelp = nullptr;
    QAction* N8 = nullptr; // "Открыть архив на приборе"
    QAction* FileOpen1 = nullptr;
    QAction* FileSaveAs1 = nullptr;
    QAction* FileClose = nullptr;
    QAction* FilePrintSetup1 = nullptr;
    QAction* N6 = nullptr; // "Отчет"
    QAction* FileExit1 = nullptr;
    QAction* N9 = nullptr;  // "Выровнить ячейки"
    QAction* N11 = nullptr; // "Удалить строки"
    QAction* PDF1 = nullptr;
    QAction* CSV1 = nullptr;
    QAction* HelpContents1 = nullptr;
    QAction* N12 = nullptr;    // "О программе"
    QAction* Report = nullptr; // enabled with the data commands; no control triggers it

    // Commands.
    void N8Click(); // "Открыть архив на приборе"; off while its search runs
    void FileOpen1Execute(); // "&Открыть файл..."
    void FileOpen1Accept(const QString& path);
    void FileSaveAs1Execute(); // "Сохранить как..."
    void FileSaveAs1Accept(const QString& path);
    void FileCloseExecute();     // "Закрыть файл"
    void N9Click();              // "Выровнить ячейки"
    void N11Click();             // "Удалить строки"
    void HelpContents1Execute(); // "&Справка"
    void N6Click();              // "Отчет"
    void PDF1Click();            // "PDF"
    void CSV1Click();            // "CSV"
    void N12Click();             // "О программе"
    void NextGrid62DblClick();   // double click in the main table
    void NextGrid61DblClick();   // double click in the individual table
    // Keys in the main table: Delete as "Удалить строки", Enter as a double click; in the
    // individual table Enter as a double click.
    void NextGrid62KeyDown(int key);
    void NextGrid61KeyDown(int key);

    void DisableDataCommands();
    void EnableDataCommands();

private:
    void FormCreate();
    void ArchiveSearchDone(const DriveSearch& search, int loadsBefore);
    void buildTables();
    void buildMenu();
    void buildStatusBar();
    void StatusBar1Resize();
    void setDataCommandsEnabled(bool enabled);
    void placeProgressBar(int widthReduction);

    ResultTableModel* mainModel_ = nullptr;
    ResultTableModel* individualModel_ = nullptr;
    std::unique_ptr<ArchiveBuffer> buffer_; // ArchiveBuffer: the bytes of the last file read
    int loads_ = 0;                         // archives shown so far
};

} // namespace diskview
