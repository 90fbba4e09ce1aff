#include "usbload/forms/tform1.h"

#include "platform/app/menukeys.h"
#include "platform/help/helpwindow.h"
#include "platform/table/gridevents.h"
#include "platform/table/gridview.h"
#include "platform/ui/dialogs.h"
#include "usbload/forms/pictures.h"
#include "usbload/forms/tform2.h"
#include "usbload/forms/tform4.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

namespace usbload {

namespace {

const QString kCaption = QStringLiteral("ЗОРБЕЛ.04");
// The window title's name of a downloaded archive that has no file yet.
const QString kNewArchive = QStringLiteral("новый архив");
const QString kHelpFile = QStringLiteral("zorb.chm");
const QString kFillingText = QStringLiteral("Отображаю");
const QString kDiagramHint = QStringLiteral("График - двойной клик по строке");
constexpr int kStatusPanelWidths[] = {300, 600, 100};
// Panel 1 narrows to this on a small screen rather than push the window past the screen's edge.
constexpr int kImpactPanelLeast = 200;
constexpr int kRowHeight = 20;
constexpr int kTitleRowHeight = 32; // two lines of the grid's font
constexpr int kToolButtonWidth = 30;
constexpr int kToolIconSize = 22;
constexpr int kFontPixels = 11;

QLabel* makeStatusPanel(QStatusBar* bar) {
    auto* panel = new QLabel(bar);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return panel;
}

} // namespace

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent), Archive_(std::make_unique<Archive>()),
      device_(std::make_unique<DeviceSession>()) {
    setWindowTitle(kCaption);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(kFontPixels);
    setFont(font);
    buildCommands();
    buildTable();
    buildStatusBar();
    Form2 = new TForm2(device_->worker(), *this, this);
    Form4 = new TForm4(this);
    FormCreate();
}

TForm1::~TForm1() {
    // The worker stops first (a download before its next cell), then the children go before the
    // members: first those that use the archive.
    device_.reset();
    disconnect(StringGrid1->selectionModel(), nullptr, this, nullptr);
    disconnect(StringGrid1, nullptr, this, nullptr);
    disconnect(StringGrid1, &QAbstractItemView::doubleClicked, nullptr, nullptr);
    delete Form2;
}

void TForm1::buildTable() {
    Panel1 = new QWidget(this);
    auto* layout = new QVBoxLayout(Panel1);
    layout->setContentsMargins(0, 0, 0, 0);
    table_ = new ResultsTable(this);
    StringGrid1 = new QTableView(Panel1);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    // Arial's metrics and a font with the arrows of the direction column.
    QFont gridFont;
    gridFont.setFamilies({QStringLiteral("Arial Unicode MS"), QStringLiteral("Liberation Sans"),
                          QStringLiteral("DejaVu Sans")});
    gridFont.setPixelSize(kFontPixels);
    platform::table::GridLook look;
    look.font = gridFont;
    look.rowHeight = kRowHeight;
    look.fixedRowHeight = true;
    look.titleHeight = kTitleRowHeight;
    // "Удалить строку" removes one measurement: what is highlighted is what it removes.
    look.selection = QAbstractItemView::SingleSelection;
    platform::table::setUpGrid(*StringGrid1, look, table_);
    layout->addWidget(StringGrid1);
    setCentralWidget(Panel1);

    connect(StringGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!quietSelection_ && current.isValid())
                    StringGrid1SelectCell(current.row() + 1);
            });
    // A click on the row that is already current selects it again.
    connect(StringGrid1, &QAbstractItemView::pressed, this,
            [this](const QModelIndex& index) { StringGrid1SelectCell(index.row() + 1); });
    platform::table::onDoubleClick(*StringGrid1, [this] { StringGrid1DblClick(); });
    platform::table::onKeyDown(*StringGrid1, [this](int key) { StringGrid1KeyDown(key); });
}

// Every menu and item has an access key; the visible captions are the system's.
void TForm1::buildCommands() {
    const auto action = [this](const QString& caption, void (TForm1::*handler)(),
                               const QString& icon = {}, const QString& hint = {}) {
        auto* a = new QAction(caption, this);
        if (!icon.isEmpty())
            a->setIcon(ToolbarIcon(icon));
        if (!hint.isEmpty())
            a->setToolTip(hint);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    LoadArchive = action(QStringLiteral("&Открыть"), &TForm1::LoadArchiveExecute,
                         QStringLiteral("open.png"), QStringLiteral("Открыть архив"));
    SaveArchive = action(QStringLiteral("&Сохранить"), &TForm1::SaveArchiveExecute,
                         QStringLiteral("save.png"), QStringLiteral("Сохранить архив"));
    N4 = action(QStringLiteral("&Закрыть"), &TForm1::N4Click);
    ToolButton6 =
        action(QStringLiteral("&Печать"), &TForm1::ToolButton6Click, QStringLiteral("print.png"));
    N8 = action(QStringLiteral("&Выход"), &TForm1::N8Click);
    ToolButton8 = action(QStringLiteral("&Удалить строку"), &TForm1::ToolButton8Click,
                         QStringLiteral("deleterow.png"));
    N13 = action(QStringLiteral("&Скачать архив"), &TForm1::N13Click,
                 QStringLiteral("download.png"), QStringLiteral("Загрузка данных из прибора"));
    DiagramItem = action(QStringLiteral("&Диаграмма измерений"), &TForm1::StringGrid1DblClick);
    N10 = action(QStringLiteral("&Помощь"), &TForm1::N10Click, QStringLiteral("help.png"));
    N10->setShortcut(QKeySequence::HelpContents);
    N10->setShortcutContext(Qt::ApplicationShortcut);
    N15 = action(QStringLiteral("&О программе"), &TForm1::N15Click);
    ToolButton5 =
        action(QStringLiteral("Печать"), &TForm1::ToolButton5Click, QStringLiteral("print.png"));
    ToolButton5->setVisible(false);

    MenuFile = menuBar()->addMenu(QStringLiteral("&Файл"));
    MenuFile->addActions({LoadArchive, SaveArchive, N4});
    MenuFile->addSeparator();
    MenuFile->addAction(ToolButton6);
    MenuFile->addSeparator();
    MenuFile->addAction(N8);
    MenuEdit = menuBar()->addMenu(QStringLiteral("&Правка"));
    MenuEdit->addAction(ToolButton8);
    MenuData = menuBar()->addMenu(QStringLiteral("&Данные"));
    MenuData->addActions({N13, DiagramItem});
    MenuHelp = menuBar()->addMenu(QStringLiteral("&Справка"));
    MenuHelp->addActions({N10, N15});
    platform::app::OpenMenuBarWithF10(*this);

    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
    ToolBar1->setIconSize(QSize(kToolIconSize, kToolIconSize));
    ToolBar1->addActions({N13, LoadArchive, SaveArchive, ToolButton8});
    ToolBar1->addSeparator();
    ToolBar1->addActions({ToolButton5, ToolButton6});
    ToolBar1->addSeparator();
    ToolBar1->addAction(N10);
    for (QAction* a : ToolBar1->actions()) {
        if (QWidget* button = ToolBar1->widgetForAction(a); button && !a->isSeparator())
            button->setFixedWidth(kToolButtonWidth);
    }
}

void TForm1::buildStatusBar() {
    StatusBar1 = statusBar();
    StatusBar1->setSizeGripEnabled(false);
    StatusPanel0 = makeStatusPanel(StatusBar1);
    StatusPanel0->setFixedWidth(kStatusPanelWidths[0]);
    StatusBar1->addWidget(StatusPanel0);
    // The impacts take what the other two leave, all the values on a wide screen.
    StatusPanel1 = makeStatusPanel(StatusBar1);
    StatusPanel1->setMinimumWidth(kImpactPanelLeast);
    StatusBar1->addWidget(StatusPanel1, 1);
    // The hint at the right end, whole.
    StatusPanel2 = makeStatusPanel(StatusBar1);
    StatusPanel2->setText(kDiagramHint);
    StatusPanel2->setFixedWidth(std::max(kStatusPanelWidths[2], StatusPanel2->sizeHint().width()));
    StatusPanel2->clear();
    StatusBar1->addPermanentWidget(StatusPanel2);
}

void TForm1::FormCreate() {
    DisableArchiveActions();
}

int TForm1::currentRow() const {
    const QModelIndex current = StringGrid1->currentIndex();
    return current.isValid() ? current.row() + 1 : 0;
}

void TForm1::selectRow(int gridRow) {
    StringGrid1->selectRow(gridRow - 1);
}

void TForm1::showMessage(const QString& text) {
    platform::ui::showMessage(this, text);
}

void TForm1::setStatus(const QString& text) {
    StatusPanel0->setText(text);
    // Shown at once, also while a command keeps the window busy.
    if (StatusPanel0->isVisible())
        StatusPanel0->repaint();
}

void TForm1::clearTableTexts() {
    table_->setBlank(true);
}

void TForm1::restoreTableTexts() {
    table_->setBlank(false);
}

void TForm1::acceptDownloadedArchive(Archive archive) {
    *Archive_ = std::move(archive);
    Archive_->ArchiveDownloaded = true;
    archiveFile_.clear();
    setUnsaved(true);
    FillTable();
}

void TForm1::setUnsaved(bool unsaved) {
    unsaved_ = unsaved;
    updateTitle();
}

// "ЗОРБЕЛ.04 — archive.db" for a file, "ЗОРБЕЛ.04 — новый архив" for a download not saved yet,
// the caption alone without a table; "*" marks changes not saved.
void TForm1::updateTitle() {
    if (StringGrid1->isHidden()) {
        setWindowTitle(kCaption);
    } else {
        const QString shown =
            archiveFile_.isEmpty() ? kNewArchive : QFileInfo(archiveFile_).fileName();
        setWindowTitle(kCaption + QStringLiteral(" — ") + shown + QStringLiteral("[*]"));
    }
    // Only a title with a name can mark it.
    setWindowModified(unsaved_ && !StringGrid1->isHidden());
}

void TForm1::FillTable() {
    setStatus(kFillingText);
    if (table_->fill(*Archive_)) {
        // The first row is current, as in a grid just filled, and the status bar lists its
        // impacts: nothing of the table shown before stays there.
        quietSelection_ = true;
        if (table_->rowCount() > 0)
            StringGrid1->setCurrentIndex(table_->index(0, 0));
        quietSelection_ = false;
        StringGrid1SelectCell(currentRow());
    }
    EnableArchiveActions();
    updateTitle();
    // Every text of every column read whole: the columns take the widths their texts need and
    // share what the window has left; a window too narrow scrolls.
    platform::table::fitColumnsToContents(*StringGrid1);
    if (Form2->isVisible())
        Form2->accept();
}

void TForm1::setArchiveActionsEnabled(bool enabled) {
    for (QAction* a : {SaveArchive, N4, ToolButton6, ToolButton8, DiagramItem})
        a->setEnabled(enabled);
    StringGrid1->setVisible(enabled);
}

void TForm1::DisableArchiveActions() {
    setArchiveActionsEnabled(false);
    ToolButton5->setEnabled(false);
}

void TForm1::EnableArchiveActions() {
    setArchiveActionsEnabled(true);
}

std::optional<QString> TForm1::askArchiveFile(bool save) {
    const platform::ui::FileRequest request{
        save ? QStringLiteral("Сохранить как") : QStringLiteral("Открыть"),
        kArchiveDialogFilter.toString(), 1, kArchiveDefaultExtension.toString(),
        save ? archiveFile_ : QString()};
    return save ? platform::ui::saveFileName(this, request)
                : platform::ui::dialogs().openFile(this, request);
}

// "Открыть": a download or a change not saved yet is offered to be saved first.
void TForm1::LoadArchiveExecute() {
    if (!saveBeforeLeaving())
        return;
    std::optional<QString> fileName;
    if (usbload::LoadArchiveExecute(
            *Archive_,
            [this, &fileName] {
                fileName = askArchiveFile(false);
                return fileName;
            },
            *this))
        archiveOpened(*fileName);
}

bool TForm1::OpenArchiveFile(const QString& fileName) {
    const bool opened = LoadArchiveFile(*Archive_, fileName, *this);
    if (opened)
        archiveOpened(fileName);
    return opened;
}

void TForm1::archiveOpened(const QString& fileName) {
    archiveFile_ = fileName;
    setUnsaved(false);
}

// The file to save to: an existing file is replaced only when the user says so.
std::optional<QString> TForm1::askSaveFile() {
    const std::optional<QString> fileName = askArchiveFile(true);
    if (!fileName || !QFileInfo(*fileName).isFile())
        return fileName;
    const QString question = QStringLiteral("Файл %1 уже существует.\nЗаменить его?")
                                 .arg(QDir::toNativeSeparators(*fileName));
    if (!platform::ui::confirm(this, question))
        return std::nullopt;
    return fileName;
}

// "Сохранить"
void TForm1::SaveArchiveExecute() {
    saveArchive();
}

bool TForm1::saveArchive() {
    std::optional<QString> fileName;
    const bool saved = usbload::SaveArchiveExecute(
        *Archive_, unsaved_,
        [this, &fileName] {
            fileName = askSaveFile();
            return fileName;
        },
        *this);
    if (saved)
        archiveOpened(*fileName);
    return saved;
}

bool TForm1::saveBeforeLeaving() {
    if (!unsaved_)
        return true;
    platform::ui::Message box;
    box.text = QStringLiteral("Сохранить файл");
    box.caption = QStringLiteral("Внимание");
    box.icon = platform::ui::Icon::Question;
    box.buttons = platform::ui::Button::Yes | platform::ui::Button::No |
                  static_cast<int>(platform::ui::Button::Cancel);
    switch (platform::ui::dialogs().message(this, box)) {
    case platform::ui::Button::Yes:
        return saveArchive();
    case platform::ui::Button::No:
        return true;
    default:
        return false;
    }
}

// "Закрыть": after the save question the table is hidden; the Archive keeps its records, but no
// command reaches them any more, so nothing is left to save.
void TForm1::N4Click() {
    if (!saveBeforeLeaving())
        return;
    DisableArchiveActions();
    setUnsaved(false);
    StringGrid1SelectCell(0);
}

// "Выход": as closing the window.
void TForm1::N8Click() {
    close();
}

// Closing the main window, by "Выход" or its title bar, asks the save question first. A download
// still running then ends (the session ends, say, while the dialog is open): it stops before its
// next cell and leaves the archive held as it was.
void TForm1::closeEvent(QCloseEvent* event) {
    if (saveBeforeLeaving()) {
        Form2->Abandon();
        event->accept();
    } else {
        event->ignore();
    }
}

// "Удалить строку": the current row only, from the table and the Archive alike.
void TForm1::ToolButton8Click() {
    if (Archive_->RecordCount == 0)
        return;
    const int row = currentRow();
    if (row < 1)
        return;
    // The row that moves into its place becomes current, and the status bar lists its impacts.
    quietSelection_ = true;
    table_->removeDataRow(row - 1);
    if (table_->rowCount() > 0)
        StringGrid1->setCurrentIndex(table_->index(std::min(row - 1, table_->rowCount() - 1), 0));
    quietSelection_ = false;
    Archive_->removeRecord(static_cast<std::size_t>(row - 1));
    setUnsaved(true);
    StringGrid1SelectCell(currentRow());
}

// "Скачать архив": a download or a change not saved yet is offered to be saved first; the device
// worker then searches for the instrument and the dialog opens once it is open.
void TForm1::N13Click() {
    Form2->Execute();
}

// "Помощь": the help file of the program's folder, opened by the desktop; without it the built-in
// guide.
void TForm1::N10Click() {
    platform::help::OpenHelp(this, QDir(QCoreApplication::applicationDirPath()).filePath(kHelpFile),
                             QStringLiteral("usbload"));
}

// "О программе"
void TForm1::N15Click() {
    Form4->exec();
}

// Row 0 (no current row) empties the impact panel and the hint.
void TForm1::StringGrid1SelectCell(int gridRow) {
    StatusPanel1->clear();
    StatusPanel1->setToolTip({});
    if (gridRow < 1) {
        StatusPanel2->clear();
        return;
    }
    StatusPanel1->setText(ImpactListText(*Archive_, static_cast<std::size_t>(gridRow - 1)));
    // Every value also where the panel is too narrow for them.
    StatusPanel1->setToolTip(StatusPanel1->text());
    StatusPanel2->setText(kDiagramHint);
}

// The Enter key opens the diagram of the current row as a double click does.
void TForm1::StringGrid1KeyDown(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        StringGrid1DblClick();
}

} // namespace usbload
