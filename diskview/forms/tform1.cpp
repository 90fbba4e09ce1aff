/*
 * Builds the main window: two result models, each shown by a table view on its own tab, a menu
 * whose items call the window's command methods, and a status bar with two labels and a progress
 * bar. An archive reaches the main table in one of two ways, through the file dialog or through a
 * background search of the drives. Both ways end in LoadArchive, which decodes the buffer, refills
 * the main model, shows the first tab and enables the data commands. Until a load succeeds both
 * tabs are hidden and the data commands are off, and they go off again when closing hides the last
 * visible tab. loads_ counts successful loads, so a search that finishes late can tell that a file
 * was opened in the meantime.
 */
#include "diskview/forms/tform1.h"

#include "diskview/core/archivesearch.h"
#include "diskview/core/tablelayout.h"
#include "diskview/forms/programstate.h"
#include "platform/app/menukeys.h"
#include "platform/help/helpwindow.h"
#include "platform/settings/programsettings.h"
#include "platform/table/gridevents.h"
#include "platform/table/gridview.h"
#include "platform/ui/dialogs.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace diskview {

namespace {

// The window title; LoadArchive appends the file name to it, and closing the main tab restores it.
const QString kCaption = QStringLiteral("ЗОРБЕЛ");
// The settings store read by FormCreate; TForm4 opens the same store by the same name.
const QString kProgramSettings = QStringLiteral("diskview");
// The settings key that holds StartFlag.
const QString kStartValue = QStringLiteral("Start");
const QString kHelpDocument = QStringLiteral("ЗОРБЕЛ.05.docx");
// The progress bar is placed just right of panel 0, so its x position and width are derived from
// this value.
constexpr int kStatusPanel0Width = 300;
constexpr int kStatusPanel1Width = 50;

// Sets up a view for a model and applies the column specs by index: a spec not shownAtStart hides
// its column, and a width of 0 or less leaves the view's own width.
QTableView* makeTable(QAbstractItemModel* model, const std::vector<ColumnSpec>& columns,
                      QWidget* parent) {
    auto* view = new QTableView(parent);
    platform::table::setUpGrid(*view, {}, model); // row resizing on, the window's font
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        view->setColumnHidden(c, !columns[c].shownAtStart);
        if (columns[c].width > 0)
            view->setColumnWidth(c, columns[c].width);
    }
    return view;
}

// Wraps a view in a page without margins so that the table fills its tab.
QWidget* tabPage(QTableView* view) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    // The view was created with the window as parent; it is moved to the page so that the page
    // owns it.
    view->setParent(page);
    layout->addWidget(view);
    return page;
}

} // namespace

// The members have to be built in this order because FormCreate hides the tabs, disables menu
// actions and places the progress bar, so the tables, menu and status bar must all exist first.
TForm1::TForm1(QWidget* parent) : QMainWindow(parent), buffer_(std::make_unique<ArchiveBuffer>()) {
    setWindowTitle(kCaption);
    // Tahoma, or where it is missing a font of its width (not the wider one fontconfig would
    // pick), so that dates and times fit the widths "Выровнить ячейки" gives them.
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans")});
    font.setPixelSize(11);
    setFont(font);
    // The menu's disable list includes Report, so buildMenu must run before FormCreate.
    buildTables();
    buildMenu();
    buildStatusBar();
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::buildTables() {
    // Only the main model maps a direction column; -1 leaves every cell of the individual table as
    // stored.
    mainModel_ = new ResultTableModel(MainColumns(), Column::Direction, this);
    individualModel_ = new ResultTableModel(IndividualColumns(), -1, this);
    PageControl1 = new QTabWidget(this);
    NextGrid62 = makeTable(mainModel_, MainColumns(), this);
    NextGrid61 = makeTable(individualModel_, IndividualColumns(), this);
    NextGrid62->setObjectName(QStringLiteral("NextGrid62"));
    NextGrid61->setObjectName(QStringLiteral("NextGrid61"));
    TabSheet1 = tabPage(NextGrid62);
    TabSheet2 = tabPage(NextGrid61);
    // The main table must be tab 0 and the individual table tab 1: activeTable, activeView,
    // FileCloseExecute and N9Click all pick the table by this index.
    PageControl1->addTab(TabSheet1, QStringLiteral("Основной"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Индивидуальный"));
    setCentralWidget(PageControl1);

    // Double click and Enter in a table both lead to the same handler, which opens the A,P table
    // or the diagram for the selected row.
    platform::table::onDoubleClick(*NextGrid62, [this] { NextGrid62DblClick(); });
    platform::table::onDoubleClick(*NextGrid61, [this] { NextGrid61DblClick(); });
    platform::table::onKeyDown(*NextGrid62, [this](int key) { NextGrid62KeyDown(key); });
    platform::table::onKeyDown(*NextGrid61, [this](int key) { NextGrid61KeyDown(key); });
}

// Every menu and item has an access key; the visible captions are the system's.
void TForm1::buildMenu() {
    // Adds an item to a menu and connects it to a member function; it returns the action so the
    // caller can keep it in its field.
    const auto action = [this](QMenu* menu, const QString& caption, auto handler) {
        QAction* a = menu->addAction(caption);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    MenuFile = menuBar()->addMenu(QStringLiteral("&Файл"));
    N8 = action(MenuFile, QStringLiteral("Открыть &архив на приборе"), &TForm1::N8Click);
    FileOpen1 = action(MenuFile, QStringLiteral("&Открыть файл..."), &TForm1::FileOpen1Execute);
    FileOpen1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    FileSaveAs1 =
        action(MenuFile, QStringLiteral("&Сохранить как..."), &TForm1::FileSaveAs1Execute);
    FileClose = action(MenuFile, QStringLiteral("&Закрыть файл"), &TForm1::FileCloseExecute);
    MenuFile->addSeparator();
    // This item has no handler and stays hidden, but setDataCommandsEnabled still turns it on and
    // off with the other data commands.
    FilePrintSetup1 = MenuFile->addAction(QStringLiteral("Print Set&up..."));
    FilePrintSetup1->setVisible(false);
    N6 = action(MenuFile, QStringLiteral("О&тчет"), &TForm1::N6Click);
    MenuFile->addSeparator();
    // Exit calls QWidget::close on the main window.
    FileExit1 = action(MenuFile, QStringLiteral("В&ыйти"), &QWidget::close);

    MenuEdit = menuBar()->addMenu(QStringLiteral("&Правка"));
    N9 = action(MenuEdit, QStringLiteral("&Выровнить ячейки"), &TForm1::N9Click);
    MenuEdit->addSeparator();
    N11 = action(MenuEdit, QStringLiteral("&Удалить строки"), &TForm1::N11Click);

    MenuExport = menuBar()->addMenu(QStringLiteral("&Экспорт"));
    PDF1 = action(MenuExport, QStringLiteral("&PDF"), &TForm1::PDF1Click);
    CSV1 = action(MenuExport, QStringLiteral("&CSV"), &TForm1::CSV1Click);

    MenuHelp = menuBar()->addMenu(QStringLiteral("По&мощь"));
    HelpContents1 = action(MenuHelp, QStringLiteral("&Справка"), &TForm1::HelpContents1Execute);
    HelpContents1->setShortcut(QKeySequence(Qt::Key_F1));
    N12 = action(MenuHelp, QStringLiteral("&О программе"), &TForm1::N12Click);

    // Report is added to no menu; it runs the same handler as "Отчет" and is enabled together with
    // the data commands.
    Report = new QAction(QStringLiteral("Report"), this);
    connect(Report, &QAction::triggered, this, &TForm1::N6Click);
    platform::app::OpenMenuBarWithF10(*this);
}

void TForm1::buildStatusBar() {
    StatusBar1 = statusBar();
    StatusPanel0 = new QLabel(StatusBar1);
    StatusPanel0->setFixedWidth(kStatusPanel0Width);
    StatusPanel0->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    StatusPanel1 = new QLabel(StatusBar1);
    StatusPanel1->setFixedWidth(kStatusPanel1Width);
    StatusBar1->addWidget(StatusPanel0);
    StatusBar1->addWidget(StatusPanel1);
    // The progress bar is not added to the status bar's layout; placeProgressBar positions it by
    // absolute geometry to the right of panel 0.
    ProgressBar1 = new QProgressBar(StatusBar1);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    // On every resize the bar is placed again with 20 pixels less width than the first placement
    // in FormCreate.
    platform::table::onResize(*StatusBar1, [this] { StatusBar1Resize(); });
}

void TForm1::FormCreate() {
    // Until a table row is double-clicked, no table feeds the diagram.
    DiagramSource = kDiagramSourceNone;
    platform::ProgramSettings settings(kProgramSettings);
    // An existing "Start" value is taken as it is. Without one, "1" is stored, so the key exists
    // from then on; TForm4::CheckBox1Click only changes a key that already exists.
    if (settings.contains(kStartValue)) {
        StartFlag = settings.text(kStartValue);
    } else {
        StartFlag = QStringLiteral("1");
        settings.setText(kStartValue, StartFlag);
    }
    DisableDataCommands();
    // The first placement uses the full remaining width.
    placeProgressBar(0);
}

// Example: a status bar 800 wide and 22 high, on resize (reduction 20), gives x 305, y 2, width
// 800 − 300 − 20 = 480 and height 20.
void TForm1::placeProgressBar(int widthReduction) {
    ProgressBar1->setGeometry(kStatusPanel0Width + 5, 2,
                              StatusBar1->width() - kStatusPanel0Width - widthReduction,
                              StatusBar1->height() - 2);
}

void TForm1::StatusBar1Resize() {
    placeProgressBar(20);
}

void TForm1::setDataCommandsEnabled(bool enabled) {
    // These actions, together with the Edit and Export menus, are the commands that need data.
    for (QAction* a : {FilePrintSetup1, Report, N6, FileSaveAs1, FileClose})
        a->setEnabled(enabled);
    // Disabling a menu's own action greys out the whole menu, so no item inside it can run.
    MenuEdit->menuAction()->setEnabled(enabled);
    MenuExport->menuAction()->setEnabled(enabled);
}

void TForm1::DisableDataCommands() {
    // Only the tabs are hidden; the rows stay in both models.
    PageControl1->setTabVisible(0, false);
    PageControl1->setTabVisible(1, false);
    setDataCommandsEnabled(false);
}

void TForm1::EnableDataCommands() {
    setDataCommandsEnabled(true);
}

int TForm1::activePageIndex() const {
    return PageControl1->currentIndex();
}

// Index 0 gives the main model; any other index gives the individual one.
ResultTableModel& TForm1::activeTable() {
    return activePageIndex() == 0 ? *mainModel_ : *individualModel_;
}

QTableView& TForm1::activeView() {
    return activePageIndex() == 0 ? *NextGrid62 : *NextGrid61;
}

bool TForm1::LoadArchive(const QString& path) {
    // On a read failure the function returns before anything is touched, so the tabs, rows, title
    // and commands stay as they were.
    if (QString failure; !buffer_->ReadFile(path, &failure)) {
        // Nothing was read: the window stays as it was, its tabs, rows and commands alike.
        platform::ui::fail(this, failure);
        return false;
    }
    DecodedArchive archive = DecodeArchive(*buffer_);
    // The main view's current column visibility is passed through ApplyVisibility with the new
    // archive, and the result is applied once the rows are in.
    const std::vector<bool> shown =
        ApplyVisibility(platform::table::shownColumns(*NextGrid62), archive);
    mainModel_->setRows(std::move(archive.rows));
    platform::table::showColumns(*NextGrid62, shown);
    PageControl1->setTabVisible(0, true);
    // The main tab is made current first, because N9Click fits the columns of whichever tab is
    // active.
    PageControl1->setCurrentIndex(0);
    setWindowTitle(kCaption + QStringLiteral(" — ") + QFileInfo(path).fileName());
    // Counted before the search callback compares it, so that any later search result is dropped.
    ++loads_;
    // A note about silent drives from an earlier search is removed, both text and tooltip, and the
    // progress bar is reset.
    StatusPanel0->clear();
    StatusPanel0->setToolTip({});
    ProgressBar1->setValue(0);
    N9Click();
    EnableDataCommands();
    return true;
}

// The drives are looked at off the window's thread: one that does not answer (a stalled mount)
// would otherwise freeze the window for good. The command waits for the search's outcome.
void TForm1::N8Click() {
    // Collects the drive roots to search.
    QStringList roots;
    ListDrives(roots);
    // Disabled so that only one search runs at a time; ArchiveSearchDone turns it back on.
    N8->setEnabled(false);
    StatusPanel0->setText(QStringLiteral("Поиск архива на приборе..."));
    // loadsBefore holds the count taken when the search started. Example: with loads_ at 3, a file
    // opened during the search raises it to 4, and the result of the search is dropped.
    FindOnDrives(this, kArchiveFileName, roots,
                 [this, loadsBefore = loads_](const DriveSearch& search) {
                     ArchiveSearchDone(search, loadsBefore);
                 });
}

void TForm1::ArchiveSearchDone(const DriveSearch& search, int loadsBefore) {
    // Re-enabled on every outcome, including a result that is then dropped.
    N8->setEnabled(true);
    // A file opened while the search ran is what the user chose last: it stays.
    if (loads_ != loadsBefore)
        return;
    StatusPanel0->clear();
    // Text naming the drives that did not answer; it is empty when every drive answered.
    const QString silent = SilentDrivesText(search.silent);
    // No archive was found: the message adds the silent drives on a new line.
    if (search.path.isEmpty()) {
        QString text = QStringLiteral("Архивы не найдены! Проверьте подключение прибора!");
        if (!silent.isEmpty())
            text += QLatin1Char('\n') + silent;
        platform::ui::inform(this, text);
        return;
    }
    // The instrument answered: a drive that did not is only noted.
    if (LoadArchive(search.path) && !silent.isEmpty()) {
        StatusPanel0->setText(silent);
        StatusPanel0->setToolTip(silent);
    }
}

void TForm1::FileOpen1Execute() {
    // A filter for .bin files, with the first filter selected and "bin" as the default suffix.
    platform::ui::FileRequest request{QStringLiteral("Открыть файл..."),
                                      QStringLiteral("Bin files (*.bin)|*.bin"),
                                      1,
                                      QStringLiteral("bin"),
                                      {}};
    // Any name is accepted; FileOpen1Accept answers a name that names no file.
    request.existingOnly = false;
    // When the dialog is cancelled, no path comes back and nothing happens.
    if (const auto path = platform::ui::dialogs().openFile(this, request))
        FileOpen1Accept(*path);
}

// A name that names no file is told as LoadArchive tells every file it cannot open.
void TForm1::FileOpen1Accept(const QString& path) {
    LoadArchive(path);
}

void TForm1::FileSaveAs1Execute() {
    const auto path = platform::ui::saveFileName(this, {QStringLiteral("Сохранить как..."),
                                                        QStringLiteral("Text files (*.txt)|*.txt"),
                                                        1,
                                                        QStringLiteral("txt"),
                                                        {}});
    if (path)
        FileSaveAs1Accept(*path);
}

QStringList TForm1::activeTableLines() const {
    // activeTable and activeView are non-const members; here they are only read.
    auto* self = const_cast<TForm1*>(this);
    const ResultTableModel& model = self->activeTable();
    const QTableView& view = self->activeView();
    // The lines are built from the shown texts (arrows, not stored characters) and from the view's
    // visible columns, so the file matches what is on screen.
    return TableLines(model.columns(), platform::table::shownColumns(view), model.rowCount(),
                      [&](int r, int c) { return model.shownText(r, c); });
}

void TForm1::FileSaveAs1Accept(const QString& path) {
    // When the user declines to overwrite, the function returns before anything is written.
    if (QFileInfo::exists(path) &&
        !platform::ui::confirm(this, QStringLiteral("Файл ") + path +
                                         QStringLiteral(" существует! Перезаписать?")))
        return;
    // A failed write adds the write result's message for the path to the error text.
    if (const platform::files::WriteResult written = WriteLines(path, activeTableLines()); !written)
        platform::ui::fail(this,
                           QStringLiteral("Ошибка сохранения файла!\n") + written.message(path));
}

void TForm1::FileCloseExecute() {
    // Only the active tab is hidden; its rows stay in its model.
    const int page = activePageIndex();
    if (page == 0 || page == 1)
        PageControl1->setTabVisible(page, false);
    // Only closing the main tab resets the title, since the title names the archive file.
    if (page == 0) // the archive's table is closed
        setWindowTitle(kCaption);
    // When both tabs are hidden, the data commands go off, which returns the window to its
    // starting state.
    if (!PageControl1->isTabVisible(0) && !PageControl1->isTabVisible(1))
        DisableDataCommands();
}

void TForm1::N9Click() {
    const bool main = activePageIndex() == 0;
    std::vector<int> least;
    for (const ColumnSpec& column : main ? MainColumns() : IndividualColumns())
        least.push_back(std::max(column.width, column.minimumWidth));
    platform::table::fitColumnsToContents(main ? *NextGrid62 : *NextGrid61, least);
}

void TForm1::N11Click() {
    // Always works on the selected rows of the main table, whichever tab is active.
    mainModel_->removeRowsAt(platform::table::selectedRows(*NextGrid62));
}

void TForm1::NextGrid62KeyDown(int key) {
    // Only the main table handles Delete; both Return and the keypad Enter count as a double
    // click.
    if (key == Qt::Key_Delete)
        N11Click();
    else if (key == Qt::Key_Return || key == Qt::Key_Enter)
        NextGrid62DblClick();
}

void TForm1::NextGrid61KeyDown(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        NextGrid61DblClick();
}

// "&Справка": the help document of the current folder, by its relative name; without it the
// built-in guide.
void TForm1::HelpContents1Execute() {
    // The help document is named relative to the current folder.
    platform::help::OpenHelp(this, kHelpDocument, QStringLiteral("diskview"));
}

} // namespace diskview
