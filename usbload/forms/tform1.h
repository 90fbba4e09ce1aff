#pragma once
// The main window of usbload, "ЗОРБЕЛ.04": the archive as a table of 7 or 13 columns, the menu and
// toolbar of the program's commands, and a status bar of three panels (status and error texts, the
// impacts of the selected measurement, a hint). It owns the program's Archive and the device worker
// with the USB link, and is where the download dialog and the archive file commands report to.

#include "usbload/core/archive.h"
#include "usbload/core/archivecommands.h"
#include "usbload/forms/downloadhost.h"
#include "usbload/forms/resultstable.h"
#include "usbload/session/deviceworker.h"

#include <QMainWindow>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QTableView;
class QToolBar;

namespace usbload {

class TForm2;
class TForm4;

class TForm1 : public QMainWindow, public DownloadHost, public ArchiveReporter {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    const Archive& archive() const { return *Archive_; }
    DeviceSession& device() { return *device_; }
    ResultsTable& table() { return *table_; }
    // The current row as the grid counts it (1 for the first record); 0 when there is none.
    int currentRow() const;
    void selectRow(int gridRow); // makes `gridRow` current, as a click on it would

    // Opens `fileName` as "Открыть" does after its dialog.
    bool OpenArchiveFile(const QString& fileName);

    // LinkReporter and ArchiveReporter: boxes, status panel 0, the table of an opened file.
    void showMessage(const QString& text) override;
    void setStatus(const QString& text) override;
    void fillTable() override { FillTable(); }
    // DownloadHost.
    bool prepareDownload() override { return saveBeforeLeaving(); }
    void clearTableTexts() override;
    void restoreTableTexts() override;
    void acceptDownloadedArchive(Archive archive) override;

    // Rebuilds StringGrid1 from the Archive, enables the archive commands and closes the download
    // dialog.
    void FillTable();
    void DisableArchiveActions();
    void EnableArchiveActions();

    // Commands.
    void LoadArchiveExecute();  // "Открыть"
    void SaveArchiveExecute();  // "Сохранить"
    void N4Click();             // "Закрыть"
    void ToolButton6Click();    // "Печать"
    void ToolButton5Click();    // the hidden toolbar button: as "Печать"
    void N8Click();             // "Выход"
    void ToolButton8Click();    // "Удалить строку"
    void N13Click();            // "Скачать архив"
    void StringGrid1DblClick(); // "Диаграмма измерений", a double click on a row
    void N10Click();            // "Помощь"
    void N15Click();            // "О программе"
    void StringGrid1SelectCell(int gridRow);
    void StringGrid1KeyDown(int key);

    // Components.
    QToolBar* ToolBar1 = nullptr;
    QWidget* Panel1 = nullptr;
    QTableView* StringGrid1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanel0 = nullptr; // status and error texts
    QLabel* StatusPanel1 = nullptr; // the impacts of the selected row
    QLabel* StatusPanel2 = nullptr; // a hint

    QMenu* MenuFile = nullptr;
    QMenu* MenuEdit = nullptr;
    QMenu* MenuData = nullptr;
    QMenu* MenuHelp = nullptr;
    // A command with a menu item and a toolbar button is one action shown in both places.
    QAction* LoadArchive = nullptr; // "Открыть", menu and button
    QAction* SaveArchive = nullptr; // "Сохранить", menu and button
    QAction* N4 = nullptr;          // "Закрыть"
    QAction* ToolButton6 = nullptr; // "Печать", menu and button
    QAction* N8 = nullptr;          // "Выход"
    QAction* ToolButton8 = nullptr; // "Удалить строку", menu "Правка" and button
    QAction* N13 = nullptr;         // "Скачать архив", menu and button
    QAction* DiagramItem = nullptr; // "Диаграмма измерений"
    QAction* N10 = nullptr;         // "Помощь", menu and the help button
    QAction* N15 = nullptr;         // "О программе"
    QAction* ToolButton5 = nullptr; // hidden and never enabled

    TForm2* Form2 = nullptr; // the download dialog
    TForm4* Form4 = nullptr; // the about box

protected:
    // Closing the window, by "Выход" or by its title bar.
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void buildTable();
    void buildCommands();
    void buildStatusBar();
    void setArchiveActionsEnabled(bool enabled);
    // The save question of "Закрыть", "Выход", the title bar, "Открыть" and "Скачать архив",
    // asked only about a download not saved or rows deleted since the archive was opened or
    // saved: "Да" saves, "Нет" does not, "Отмена" stays. True when the command may go on: nothing
    // to ask, "Нет", or "Да" and the file was written.
    bool saveBeforeLeaving();
    void setUnsaved(bool unsaved);
    void updateTitle(); // the caption and the name of the archive shown
    // The Archive is now what `fileName` holds (opened or saved).
    void archiveOpened(const QString& fileName);
    std::optional<QString> askArchiveFile(bool save);
    std::optional<QString> askSaveFile();
    bool saveArchive(); // "Сохранить"; true when a file was written

    std::unique_ptr<Archive> Archive_; // the program's archive
    // The link to the instrument, on the worker's thread.
    std::unique_ptr<DeviceSession> device_;
    ResultsTable* table_ = nullptr;
    bool quietSelection_ = false; // row changes made by the program, not by the user
    bool unsaved_ = false;        // the Archive differs from what was last saved or opened
    QString archiveFile_;         // the file the Archive was opened from or saved to; empty for a
                                  // download not saved yet
};

} // namespace usbload
