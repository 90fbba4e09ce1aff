#include "comload/forms/tform1.h"

#include "comload/core/generations.h"
#include "comload/core/measurementtable.h"
#include "comload/core/strengthstats.h"
#include "comload/core/tablecommands.h"
#include "comload/core/vocabulary.h"
#include "comload/forms/columnfit.h"
#include "comload/forms/griddelegates.h"
#include "comload/forms/measurementmodel.h"
#include "comload/forms/tform2.h"
#include "comload/forms/tform3.h"
#include "comload/forms/tform5.h"
#include "comload/forms/tform6.h"
#include "comload/session/settingskey.h"
#include "platform/app/menukeys.h"
#include "platform/help/helpwindow.h"
#include "platform/settings/programsettings.h"
#include "platform/table/columnlayout.h"
#include "platform/table/griddelegate.h"
#include "platform/table/gridevents.h"
#include "platform/table/gridview.h"
#include "platform/ui/dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <vector>

// The icons are built into a static library: register them before the first use.
static void registerToolbarIcons() {
    Q_INIT_RESOURCE(comload);
}

namespace comload {

namespace {

const QString kProgramTitle = QStringLiteral("ЗОРБЕЛ");
const QString kDefaultDir = QStringLiteral("Default_dir");
const QString kSaveQuestion = QStringLiteral("Сохранить изменения в таблицах ?");
const QString kHelpFile = QStringLiteral("zorb.hlp");
constexpr int kHintMilliseconds = 10000;

// "1 строку", "3 строки", "5 строк": a count of rows as the object of a question.
QString rowsText(std::size_t count) {
    return vocabulary::counted(count, "строку", "строки", "строк");
}

// A file dialog's request for `filter`, opening in `folder` (that of the last table opened).
platform::ui::FileRequest fileRequest(const QString& folder, const QString& filter,
                                      const QString& extension) {
    platform::ui::FileRequest request;
    request.filter = filter;
    request.defaultExtension = extension;
    request.fileName = folder;
    return request;
}

} // namespace

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent), image_(std::make_unique<InstrumentImage>()),
      writer_(std::make_unique<BackgroundWrite>()) {
    connect(writer_.get(), &BackgroundWrite::finished, this, &TForm1::writeEnded);
    // The download dialog "Передача данных"; OK leaves a complete image.
    download_ = [](QWidget* owner, InstrumentImage& image) {
        TForm2 Form2(owner);
        if (Form2.exec() != QDialog::Accepted)
            return false;
        image = Form2.image();
        return true;
    };
    buildCommands();
    buildTabs();
    Form5 = new TForm5(this);
    FormCreate();
}

// A write in progress ends before the table it writes goes; its outcome is not shown.
TForm1::~TForm1() {
    writer_.reset();
}

// Every menu and item, the context menu's too, has an access key; the visible captions are the
// system's.
void TForm1::buildCommands() {
    const auto action = [this](const QString& caption, void (TForm1::*handler)()) {
        auto* a = new QAction(caption, this);
        if (handler)
            connect(a, &QAction::triggered, this, handler);
        return a;
    };
    const auto icon = [](const char* name) {
        static const bool registered = (registerToolbarIcons(), true);
        Q_UNUSED(registered);
        return QIcon(QStringLiteral(":/comload/") + QLatin1String(name));
    };

    N2 = action(QStringLiteral("&Создать"), &TForm1::N2Click);
    N2->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    N2->setIcon(icon("new.png"));
    N3 = action(QStringLiteral("&Открыть"), &TForm1::N3Click);
    N3->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    N3->setIcon(icon("open.png"));
    N4 = action(QStringLiteral("&Дополнить"), &TForm1::N4Click);
    N5 = action(QStringLiteral("Со&хранить"), &TForm1::N5Click);
    N5->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    N5->setIcon(icon("save.png"));
    N6 = action(QStringLiteral("&Закрыть"), &TForm1::N6Click);
    ToolButton4 = action(QStringLiteral("Предварительный п&росмотр"), &TForm1::ToolButton4Click);
    ToolButton4->setIcon(icon("preview.png"));
    ToolButton5 = action(QStringLiteral("&Печать"), &TForm1::ToolButton5Click);
    ToolButton5->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    ToolButton5->setIcon(icon("print.png"));
    bin1 = action(QStringLiteral("Загрузить &bin файл"), &TForm1::bin1Click);
    Dsjl1 = action(QStringLiteral("&Выход"), &TForm1::Dsjl1Click);
    N36 = action(QStringLiteral("&Удалить строки"), &TForm1::N36Click);
    N31 = action(QStringLiteral("&Выровнять столбцы"), &TForm1::N31Click);
    N28 = action(QStringLiteral("&Задать цвет"), &TForm1::N28Click);
    N29 = action(QStringLiteral("&Убрать цвет"), &TForm1::N29Click);
    N30 = action(QStringLiteral("Убрать в&се цвета"), &TForm1::N30Click);
    N20 = action(QStringLiteral("Убрать с&ортировку"), &TForm1::N20Click);
    N20->setIcon(icon("unsort.png"));
    Excel1 = action(QStringLiteral("&Экспорт в Excel"), &TForm1::Excel1Click);
    // "Перенумировать": the program's own spelling, kept as users know it.
    N37 = action(QStringLiteral("&Перенумировать"), &TForm1::N37Click);
    SV1 = action(QStringLiteral("&Расчет S && V"), &TForm1::SV1Click);
    N34 = action(QStringLiteral("&Диаграмма"), &TForm1::N34Click);
    N23 = action(QStringLiteral("&Помощь"), &TForm1::N23Click);
    N23->setShortcut(QKeySequence(Qt::Key_F1));
    N23->setIcon(icon("help.png"));
    N24 = action(QStringLiteral("&О программе..."), &TForm1::N24Click);

    MenuFile = menuBar()->addMenu(QStringLiteral("&Файл"));
    MenuFile->addActions({N2, N3, N4, N5, N6});
    MenuFile->addSeparator();
    MenuFile->addActions({ToolButton4, ToolButton5});
    MenuFile->addSeparator();
    MenuFile->addActions({bin1, Dsjl1});
    menuBar()->addMenu(QStringLiteral("&Правка"))->addAction(N36);
    QMenu* view = menuBar()->addMenu(QStringLiteral("&Вид"));
    view->addAction(N31);
    view->addSeparator();
    view->addActions({N28, N29, N30});
    view->addSeparator();
    view->addAction(N20);
    QMenu* service = menuBar()->addMenu(QStringLiteral("Се&рвис"));
    service->addActions({Excel1, N37});
    service->addSeparator();
    service->addAction(SV1);
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Справка"));
    help->addAction(N23);
    help->addSeparator();
    help->addAction(N24);
    platform::app::OpenMenuBarWithF10(*this);

    // The context menu: its own captions, and every item but "Диаграмма" always enabled (the
    // handlers check for a table).
    PopupMenu1 = new QMenu(this);
    const auto popupItem = [this](const QString& caption, QAction* command) {
        QAction* item = PopupMenu1->addAction(caption);
        connect(item, &QAction::triggered, command, &QAction::trigger);
        return item;
    };
    PopupMenu1->addAction(N34);
    popupItem(QStringLiteral("&Печать"), ToolButton5);
    PopupMenu1->addSeparator();
    popupItem(QStringLiteral("&Задать цвет"), N28);
    popupItem(QStringLiteral("&Убрать цвет"), N29);
    popupItem(QStringLiteral("Убрать &все цвета"), N30);
    popupItem(QStringLiteral("В&ыровнять столбцы"), N31);
    PopupMenu1->addSeparator();
    popupItem(QStringLiteral("&Экспорт"), Excel1);
    PopupMenu1->addSeparator();
    popupItem(QStringLiteral("Уд&алить"), N36);

    // Ctrl+Tab and Ctrl+PgDn show the next tab of the table, Ctrl+Shift+Tab and Ctrl+PgUp the
    // previous one, wherever the focus is in the window.
    const auto tabKeys = [this](QKeySequence::StandardKey standard, Qt::Key page, int step) {
        auto* keys = new QAction(this);
        QList<QKeySequence> sequences = QKeySequence::keyBindings(standard);
        sequences << QKeySequence(Qt::CTRL | page);
        keys->setShortcuts(sequences);
        connect(keys, &QAction::triggered, this, [this, step] { showNeighbourTab(step); });
        addAction(keys);
    };
    tabKeys(QKeySequence::NextChild, Qt::Key_PageDown, 1);
    tabKeys(QKeySequence::PreviousChild, Qt::Key_PageUp, -1);

    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar1->setMovable(false);
    ToolBar1->addActions({N2, N3, N5, ToolButton4, ToolButton5, N20, N23});
}

void TForm1::buildTabs() {
    auto* central = new QWidget(this);
    central->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new QTabWidget(central);
    platform::table::GridLook look;
    look.selection = QAbstractItemView::ExtendedSelection;
    look.editTriggers = QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                        QAbstractItemView::AnyKeyPressed;
    look.gridColour = QColor(192, 192, 192); // silver
    look.sortMarks = true;
    look.titleHeight = 2 * fontMetrics().height() + 8; // titles of two lines …
    look.growTitles = true; // … or more, where a narrow column wraps its title further
    QStringList letters;
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        letters << QString(QLatin1Char(letter));
    order_ = new TableOrder(this);
    for (int tab = 1; tab <= 6; ++tab) {
        auto* tabModel = new MeasurementModel(Dbf1, *order_, tab, this);
        tabModel->setWriter([this, tabModel](std::int64_t row, int field,
                                             const platform::dbf::Value& value,
                                             const QString& title) {
            writeTypedValue(tabModel, row, field, value, title);
        });
        models_[tab - 1] = tabModel;
        auto* grid = new QTableView(PageControl1);
        DBGridPro[tab - 1] = grid;
        platform::table::setUpGrid(*grid, look, tabModel);
        grid->setAlternatingRowColors(false);
        auto* delegate = new MeasurementDelegate(grid);
        delegate->onHint([this](const QString& hint) {
            if (hint.isEmpty())
                statusBar()->clearMessage();
            else
                statusBar()->showMessage(hint, kHintMilliseconds);
        });
        for (int c = 0; c < tabModel->columnCount(); ++c) {
            const TabColumn& column = tabModel->columns()[static_cast<std::size_t>(c)];
            if (column.field == column::GROUP)
                delegate->setPickList(c, letters);
            else if (column.editable)
                delegate->setMaxLength(c, measurementFields()[column.field].width);
            grid->setColumnHidden(c, column.hidden);
        }
        if (tab == 2 || tab == 6)
            delegate->onEditStart([this] { DBGridPro2InitEdit(); });
        // A finished edit is on its way to the file (or was refused): nothing is left unsaved.
        connect(delegate, &QAbstractItemDelegate::closeEditor, this,
                [this] { setModified(false); });
        grid->setItemDelegate(delegate);
        // A new width of the grid shares the columns anew; a taller title row leaves the widths.
        platform::table::onResize(*grid->viewport(), [this, tab, grid] {
            if (grid->viewport()->width() != fittedWidths_.at(static_cast<std::size_t>(tab - 1)))
                keepColumnsReadable(tab);
        });
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint& at) {
            PopupMenu1->popup(grid->viewport()->mapToGlobal(at));
        });
        connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
                [this, tab](int column) {
                    if (Dbf1.isOpen())
                        model(tab).titleClicked(column);
                });
        connect(tabModel, &MeasurementModel::sortChanged, this, [this, tab] { showSortMark(tab); });
        connect(tabModel, &MeasurementModel::refused, this,
                [this](const QString& reason) { platform::ui::fail(this, reason, kErrorCaption); });
        PageControl1->addTab(grid, tabMode(tab) == 0 ? QStringLiteral("Базовые")
                                                     : QStringLiteral("Индивидуальные"));
    }
    connect(PageControl1, &QTabWidget::currentChanged, this,
            [this](int index) { TabSheetShow(index + 1); });
    layout->addWidget(PageControl1);
    setCentralWidget(central);
    statusBar(); // the line of hints, there from the start so that the grids keep their height
    WriteState = new QLabel(statusBar());
    statusBar()->addPermanentWidget(WriteState);
    WriteState->hide();
}

// The cell-edit start of the grids of tabs 2 and 6.
void TForm1::DBGridPro2InitEdit() {
    setModified(true);
}

void TForm1::showSortMark(int tab) {
    const MeasurementModel& m = model(tab);
    QHeaderView* titles = DBGridPro[tab - 1]->horizontalHeader();
    // A title marked "sorted up" shows the up arrow (the header draws Qt's descending order so).
    if (m.sortMark() == SortMark::None)
        titles->setSortIndicator(-1, Qt::AscendingOrder);
    else
        titles->setSortIndicator(m.sortColumn(), m.sortMark() == SortMark::SortedUp
                                                     ? Qt::DescendingOrder
                                                     : Qt::AscendingOrder);
}

// Each tab's model keeps only its own method's rows, so showing a tab needs no filter change.
void TForm1::TabSheetShow(int tab) {
    if (tab >= 1 && tab <= 6 && Dbf1.isOpen())
        keepColumnsReadable(tab);
}

std::vector<bool> TForm1::freeTextColumns(int tab) {
    std::vector<bool> free;
    for (const TabColumn& column : model(tab).columns())
        free.push_back(column.field == column::MATERIAL || column.field == column::ARTICLE ||
                       column.field == column::COMMENT);
    return free;
}

void TForm1::keepColumnsReadable(int tab) {
    if (!Dbf1.isOpen())
        return;
    QTableView& grid = *DBGridPro[tab - 1];
    keepValuesWhole(grid, freeTextColumns(tab));
    fittedWidths_.at(static_cast<std::size_t>(tab - 1)) = grid.viewport()->width();
}

int TForm1::currentTab() const {
    if (PageControl1->isHidden())
        return 0;
    const int index = PageControl1->currentIndex();
    return index >= 0 && PageControl1->isTabVisible(index) ? index + 1 : 0;
}

void TForm1::hideEmptyColumns() {
    const Generation* generation = generationOfCode(InstrumentType);
    if (!generation)
        return;
    for (const int tab : {generation->basicTab, generation->individualTab}) {
        const std::vector<TabColumn>& columns = model(tab).columns();
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const std::vector<int>& hidden = generation->hiddenFields;
            if (std::find(hidden.begin(), hidden.end(), columns[c].field) != hidden.end())
                DBGridPro[tab - 1]->setColumnHidden(static_cast<int>(c), true);
        }
    }
}

// The sort marks of every grid follow the table's one order, so clearing one tab's sort
// returns the whole table to file order.
void TForm1::clear_sort(int tab) {
    model(tab).clearSort();
}

// "Убрать сортировку"
void TForm1::N20Click() {
    if (const int tab = currentTab(); Dbf1.isOpen() && tab)
        clear_sort(tab);
}

// Every value whole, the rest of the grid's width in equal shares.
void TForm1::fit_columns(int tab) {
    shareColumnWidths(*DBGridPro[tab - 1], freeTextColumns(tab));
}

// "Выровнять столбцы"
void TForm1::N31Click() {
    if (const int tab = currentTab())
        fit_columns(tab);
}

// "Удалить строки": the selected rows leave the file at once (packed), so the user is asked
// first; the close question cannot bring them back, so nothing is marked unsaved.
void TForm1::N36Click() {
    const int tab = currentTab();
    if (!Dbf1.isOpen() || Dbf1.isReadOnly() || !tab || writing())
        return;
    QTableView* grid = DBGridPro[tab - 1];
    const std::vector<int> selected = platform::table::selectedRows(*grid);
    if (selected.empty())
        return;
    platform::table::commitOpenEditor(*grid);
    if (!confirmed(QStringLiteral("Удалить %1 из таблицы %2 ?\nОтменить это будет нельзя.")
                       .arg(rowsText(selected.size()), tableFileName())))
        return;
    std::vector<std::int64_t> rows;
    for (int row : selected)
        rows.push_back(model(tab).tableRow(row));
    TableChange change;
    change.write = [rows](platform::dbf::Table& table) { return table.remove(rows); };
    change.done = [this, grid](const platform::dbf::Status& status) {
        showWriteFailure(status);
        refreshViews();
        grid->clearSelection();
    };
    changeTable(std::move(change));
}

// "Задать цвет": the background of the current column of the shown grid.
void TForm1::N28Click() {
    const int tab = currentTab();
    if (!Dbf1.isOpen() || !tab)
        return;
    const int column = DBGridPro[tab - 1]->currentIndex().column();
    if (column < 0)
        return;
    if (const auto colour =
            platform::ui::dialogs().chooseColour(this, model(tab).columnColour(column)))
        model(tab).setColumnColour(column, *colour);
}

// "Убрать цвет"
void TForm1::N29Click() {
    const int tab = currentTab();
    if (!Dbf1.isOpen() || !tab)
        return;
    if (const int column = DBGridPro[tab - 1]->currentIndex().column(); column >= 0)
        model(tab).setColumnColour(column, QColor());
}

// "Убрать все цвета"
void TForm1::N30Click() {
    if (const int tab = currentTab(); Dbf1.isOpen() && tab)
        clear_colors(tab);
}

void TForm1::clear_colors(int tab) {
    model(tab).clearColours();
}

// "Помощь", F1: the help file "zorb.hlp" of the program's folder, opened by the desktop; without
// it the built-in guide.
void TForm1::N23Click() {
    platform::help::OpenHelp(this, QDir(QCoreApplication::applicationDirPath()).filePath(kHelpFile),
                             QStringLiteral("comload"));
}

// "О программе..."
void TForm1::N24Click() {
    Tform6 form6(this);
    form6.exec();
}

void TForm1::load_layout_all() {
    if (!Dbf1.isOpen())
        return;
    for (int tab = 1; tab <= 6; ++tab)
        load_layout(QStringLiteral("Table_%1").arg(tab), tab);
}

void TForm1::save_layout_all() {
    if (!Dbf1.isOpen())
        return;
    for (int tab = 1; tab <= 6; ++tab) {
        if (PageControl1->isTabVisible(tab - 1))
            save_layout(QStringLiteral("Table_%1").arg(tab), tab);
    }
}

// Applies a saved layout by field name; a column the text does not name keeps its state, a
// saved column the grid does not have is passed over. Without a saved layout the columns get
// equal widths and that layout is saved at once.
void TForm1::load_layout(const QString& value, int tab) {
    platform::ProgramSettings settings(kSettingsProgram);
    if (!settings.contains(value)) {
        fit_columns(tab);
        save_layout(value, tab);
        return;
    }
    MeasurementModel& m = model(tab);
    QHeaderView* titles = DBGridPro[tab - 1]->horizontalHeader();
    const auto fieldName = [&m](int c) {
        return measurementFields()[static_cast<std::size_t>(m.columns()[c].field)].name;
    };
    for (const platform::table::ColumnLayout& saved :
         platform::table::readLayout(settings.text(value))) {
        int c = 0;
        while (c < m.columnCount() && fieldName(c) != saved.field)
            ++c;
        if (c == m.columnCount())
            continue;
        if (saved.width)
            titles->resizeSection(c, *saved.width);
        if (saved.position && *saved.position < m.columnCount())
            titles->moveSection(titles->visualIndex(c), *saved.position);
        m.setColumnColour(c, saved.colour);
        if (saved.alignment)
            m.setColumnAlignment(c, *saved.alignment);
        m.setColumnFont(c, saved.font);
        // A sort saved by an earlier version is passed over: a sort lasts while its table is open.
    }
    // Widths saved in a window of another size keep their proportions and fill this grid, as far
    // as every value stays whole.
    keepColumnsReadable(tab);
}

void TForm1::save_layout(const QString& value, int tab) {
    const MeasurementModel& m = model(tab);
    const QHeaderView* titles = DBGridPro[tab - 1]->horizontalHeader();
    std::vector<platform::table::ColumnLayout> columns;
    for (int c = 0; c < m.columnCount(); ++c) {
        platform::table::ColumnLayout layout;
        layout.field = measurementFields()[static_cast<std::size_t>(m.columns()[c].field)].name;
        layout.width = std::max(1, titles->sectionSize(c));
        layout.position = titles->visualIndex(c);
        layout.colour = m.columnColour(c);
        layout.alignment = m.columnAlignment(c);
        layout.font = m.columnFont(c);
        columns.push_back(layout);
    }
    platform::ProgramSettings(kSettingsProgram)
        .setText(value, platform::table::writeLayout(columns));
}

// "Перенумировать": the rows of the shown tab in their shown order get N = 1, 2, 3 …
void TForm1::N37Click() {
    const int tab = currentTab();
    if (!Dbf1.isOpen() || Dbf1.isReadOnly() || !tab || writing())
        return;
    MeasurementModel& m = model(tab);
    if (m.rowCount() == 0 ||
        !confirmed(QStringLiteral("Перенумеровать %1 вкладки «%2» таблицы %3 по порядку, в котором "
                                  "они показаны (1, 2, 3 …) ?\nПрежние номера будут заменены. "
                                  "Отменить это будет нельзя.")
                       .arg(rowsText(static_cast<std::size_t>(m.rowCount())),
                            PageControl1->tabText(tab - 1), tableFileName())))
        return;
    std::vector<platform::dbf::Table::Change> numbers;
    for (int row = 0; row < m.rowCount(); ++row)
        numbers.push_back({m.tableRow(row), column::N, double(row + 1)});
    TableChange change;
    change.write = [numbers](platform::dbf::Table& table) { return table.setValues(numbers); };
    change.done = [this](const platform::dbf::Status& status) {
        showWriteFailure(status);
        refreshViews();
    };
    changeTable(std::move(change));
}

// Start of the main window.
void TForm1::FormCreate() {
    setWindowState(Qt::WindowMaximized);
    setCaption(kProgramTitle);
    platform::ProgramSettings settings(kSettingsProgram);
    if (settings.contains(kDefaultDir)) {
        defaultDir_ = settings.text(kDefaultDir);
    } else {
        defaultDir_ = QDir::currentPath();
        settings.setText(kDefaultDir, defaultDir_);
    }
    for (int tab = 1; tab <= 6; ++tab)
        clear_sort(tab);
    dis_but();
    tab_vis_dis();
    bin1->setVisible(false);
    setTableLook(false);
}

void TForm1::setTableLook(bool open) {
    // No table: the button-shadow colour; a table: the button face colour.
    QWidget* central = centralWidget();
    QPalette palette = central->palette();
    palette.setColor(QPalette::Window,
                     QApplication::palette().color(open ? QPalette::Button : QPalette::Dark));
    central->setPalette(palette);
}

void TForm1::setCaption(const QString& title) {
    platform::ui::setApplicationTitle(title);
    setWindowTitle(title + QStringLiteral("[*]"));
}

// The open table's file name without folder and extension, and whether it is read-only.
void TForm1::showTableCaption(const QString& fileName) {
    setCaption(QFileInfo(fileName).completeBaseName() + QStringLiteral(" - ") + kProgramTitle +
               (Dbf1.isReadOnly() ? QStringLiteral(" (только чтение)") : QString()));
}

QString TForm1::tableFileName() const {
    return QFileInfo(Dbf1.path()).fileName();
}

// Each question asks about a change that cannot be undone: Enter answers "Нет".
bool TForm1::confirmed(const QString& question) {
    return platform::ui::dialogs().message(this,
                                           {question, kProgramTitle, platform::ui::Icon::Question,
                                            platform::ui::Button::Yes | platform::ui::Button::No,
                                            platform::ui::Button::No}) == platform::ui::Button::Yes;
}

void TForm1::showNeighbourTab(int step) {
    const int count = PageControl1->count();
    if (PageControl1->isHidden() || count == 0)
        return;
    int index = PageControl1->currentIndex();
    for (int i = 0; i < count; ++i) {
        index = (index + step + count) % count;
        if (PageControl1->isTabVisible(index)) {
            PageControl1->setCurrentIndex(index);
            DBGridPro.at(static_cast<std::size_t>(index))->setFocus();
            return;
        }
    }
}

void TForm1::setModified(bool modified) {
    modified_ = modified;
    setWindowModified(modified);
}

// The commands that need an open table, and whether each changes it (those are off for a
// read-only table); "Диаграмма" and "Расчет S && V" as the generation of the data offers them.
std::vector<TForm1::TableCommand> TForm1::tableCommands() const {
    const Generation* generation = generationOfCode(InstrumentType);
    const bool diagram = !generation || generation->diagram;
    const bool statistics = !generation || generation->statistics;
    constexpr bool changes = true;
    return {{N4, changes},
            {N5, changes},
            {N6},
            {ToolButton4},
            {ToolButton5},
            {N36, changes},
            {N31},
            {N28},
            {N29},
            {N30},
            {N20},
            {Excel1},
            {SV1, false, statistics},
            {N37, changes},
            {N34, false, diagram}};
}

// While anything is written, the commands that change the table, or close it to make or open
// another, are off.
void TForm1::enableTableCommands(bool open) {
    const bool busy = writing();
    for (const TableCommand& command : tableCommands())
        command.action->setEnabled(open && command.offered &&
                                   !(command.changesTable && (Dbf1.isReadOnly() || busy)));
    for (QAction* other : {N2, N3, bin1})
        other->setEnabled(!busy);
    const bool typing = open && !Dbf1.isReadOnly() && typingAllowed();
    for (MeasurementModel* tabModel : models_)
        tabModel->setEditable(typing);
}

void TForm1::en_but() {
    enableTableCommands(true);
}

void TForm1::dis_but() {
    enableTableCommands(false);
}

void TForm1::tab_vis_dis() {
    for (int i = 0; i < PageControl1->count(); ++i)
        PageControl1->setTabVisible(i, false);
    PageControl1->hide();
}

void TForm1::tab_vis_en() {
    tab_vis_dis();
    refreshViews();
    if (!Dbf1.isOpen())
        return;
    const std::vector<int> tabs = shownTabs(Dbf1);
    for (int tab : tabs)
        PageControl1->setTabVisible(tab - 1, true);
    // The first tab of the pair is current unless the other one already is.
    if (!tabs.empty() && !PageControl1->isTabVisible(PageControl1->currentIndex()))
        PageControl1->setCurrentIndex(tabs.front() - 1);
    PageControl1->show();
}

void TForm1::refreshViews() {
    for (MeasurementModel* model : models_)
        model->reload();
    if (const int tab = currentTab())
        keepColumnsReadable(tab);
}

ReplaceQuestion TForm1::replaceQuestion() {
    return [this](const QString& path) {
        return confirmed(QStringLiteral("Файл %1 уже существует.\nЗаменить его?")
                             .arg(QDir::toNativeSeparators(path)));
    };
}

ImageSource TForm1::downloadSource() {
    return [this](SessionImage& image) {
        // The dialog tells what went wrong itself; its "Отмена" needs no more words.
        if (!download_ || !download_(this, *image_))
            return SessionOutcome::failed(SessionOutcome::Kind::Cancelled, {});
        image = sessionImageOf(*image_);
        return SessionOutcome{};
    };
}

bool TForm1::shown(const SessionOutcome& outcome) {
    if (!outcome.ok() && !outcome.message.isEmpty())
        platform::ui::fail(this, outcome.message, kErrorCaption);
    return outcome.ok();
}

std::optional<platform::files::Place> TForm1::newTablePlace(const QString& fileName) {
    const NewTableName name = checkNewTableName(fileName, replaceQuestion(), &Dbf1);
    shown(name.refusal);
    return name.place;
}

// "Создать"
// The file is checked before the download (which takes minutes): a name that cannot take a table
// is refused at once.
void TForm1::N2Click() {
    if (writing())
        return;
    const auto fileName = platform::ui::saveFileName(
        this, fileRequest(defaultDir_, QStringLiteral("Файлы данных|*.db"), QStringLiteral("db")));
    if (!fileName || fileName->isEmpty())
        return;
    auto session = std::make_shared<CreateTableSession>(*fileName, replaceQuestion(), &Dbf1);
    if (!shown(session->prepare()) || !shown(session->take(downloadSource())))
        return;
    // The open table stays until the new one is really being made.
    if (Dbf1.isOpen())
        Close_DB();
    Create_DB(std::move(session));
}

void TForm1::Create_DB(std::shared_ptr<CreateTableSession> session) {
    finishWrites();
    setModified(false);
    Dbf1.close();
    InstrumentType = session->image().instrumentType;
    startWrite(session->path(), false, [this, session] {
        const SessionOutcome made = session->write();
        return [this, session, made] { createWritten(session->path(), made); };
    });
}

void TForm1::createWritten(const QString& fileName, const SessionOutcome& made) {
    platform::dbf::Status opened;
    if (made.ok())
        opened = openMeasurementTable(Dbf1, fileName);
    if (!made.ok() || !opened) {
        platform::ui::fail(this, made.ok() ? opened.text : made.message, kErrorCaption);
        dis_but();
        tab_vis_dis();
        setTableLook(false);
        return;
    }
    hideEmptyColumns();
    setTableLook(true);
    en_but();
    tab_vis_en();
    showTableCaption(fileName);
    setModified(false);
}

// "Открыть"
void TForm1::N3Click() {
    if (writing())
        return;
    const auto fileName = platform::ui::dialogs().openFile(
        this, fileRequest(defaultDir_, QStringLiteral("Базы данных|*.db"), QStringLiteral("db")));
    if (!fileName || fileName->isEmpty())
        return;
    if (Dbf1.isOpen())
        Close_DB();
    defaultDir_ = QFileInfo(*fileName).absolutePath();
    Open_DB(*fileName);
}

bool TForm1::Open_DB(const QString& fileName) {
    finishWrites();
    Dbf1.close();
    if (const platform::dbf::Status opened = openMeasurementTable(Dbf1, fileName); !opened) {
        platform::ui::Message message;
        message.text = openFailureText(opened);
        message.caption = kErrorCaption;
        message.icon = platform::ui::Icon::Error;
        platform::ui::dialogs().message(this, message);
        dis_but();
        tab_vis_dis();
        setTableLook(false);
        return false;
    }
    InstrumentType = instrumentTypeOfTable(Dbf1);
    setTableLook(true);
    en_but();
    tab_vis_en();
    load_layout_all();
    showTableCaption(fileName);
    setModified(false);
    return true;
}

// "Дополнить"
// The table is checked before the download, and the rows go to the file it holds or nowhere.
void TForm1::N4Click() {
    if (!Dbf1.isOpen() || writing())
        return;
    auto session = std::make_shared<AppendTableSession>(Dbf1);
    if (!shown(session->prepare()) || !shown(session->take(downloadSource())))
        return;
    for (int tab = 1; tab <= 6; ++tab)
        clear_sort(tab);
    auto appended = std::make_shared<SessionOutcome>();
    TableChange change;
    change.write = [session, appended](platform::dbf::Table&) {
        using Kind = platform::dbf::Status::Kind;
        *appended = session->write();
        switch (appended->kind) {
        case SessionOutcome::Kind::Ok:
            return platform::dbf::Status{};
        case SessionOutcome::Kind::Replaced:
            return platform::dbf::Status::fail(Kind::Replaced, appended->message);
        case SessionOutcome::Kind::Invalid:
            return platform::dbf::Status::fail(Kind::Invalid, appended->message);
        default:
            return platform::dbf::Status::fail(Kind::Io, appended->message);
        }
    };
    change.done = [this, appended](const platform::dbf::Status& status) {
        if (!status) {
            showWriteFailure(status);
            refreshViews();
            return;
        }
        InstrumentType = instrumentTypeOfTable(Dbf1);
        hideEmptyColumns();
        for (const AppendReport& report : appended->reports)
            platform::ui::inform(this, appendMessage(report), kAppendCaption);
        if (!appended->notice.isEmpty())
            platform::ui::inform(this, appended->notice, kAppendCaption);
        Save_DB();
        tab_vis_en();
        en_but(); // rows of a ЗОРБЕЛ.02 leave "Расчет S && V" off
    };
    changeTable(std::move(change));
}

// "Сохранить"
void TForm1::N5Click() {
    Save_DB();
}

// Every change goes to the file as it is made (edits and appends are written through): saving
// ends the edit in progress, which is then written like any other, and clears the modified mark.
void TForm1::Save_DB() {
    if (!Dbf1.isOpen())
        return;
    for (QTableView* grid : DBGridPro) {
        if (grid->isVisible())
            platform::table::commitOpenEditor(*grid);
    }
    setModified(false);
}

// "Закрыть"
void TForm1::N6Click() {
    whenWritten([this] { Close_DB(); });
}

// The table is sorted in memory and no index file is written, so none is deleted here: a file of
// that name would belong to another program.
void TForm1::Close_DB() {
    if (modified_ && platform::ui::dialogs().message(
                         this, {kSaveQuestion, kProgramTitle, platform::ui::Icon::Question,
                                platform::ui::Button::Yes | platform::ui::Button::No}) ==
                         platform::ui::Button::Yes)
        Save_DB();
    finishWrites();
    save_layout_all();
    setModified(false);
    Dbf1.close();
    order_->setSort({}); // a sort lasts while its table stays open
    refreshViews();
    dis_but();
    tab_vis_dis();
    setCaption(kProgramTitle);
    setTableLook(false);
}

// "Загрузить bin файл"
void TForm1::bin1Click() {
    if (writing())
        return;
    const auto imageName = platform::ui::dialogs().openFile(
        this,
        fileRequest(defaultDir_, QStringLiteral("Двоичные файлы|*.bin"), QStringLiteral("bin")));
    if (!imageName || imageName->isEmpty())
        return;
    const ImageFile file = loadImageFile(*imageName);
    if (!file.ok()) {
        platform::ui::fail(this, file.error, kErrorCaption);
        return;
    }
    const auto tableName = platform::ui::saveFileName(
        this, fileRequest(defaultDir_, QStringLiteral("Базы данных|*.db"), QStringLiteral("db")));
    if (!tableName || tableName->isEmpty())
        return;
    auto session = std::make_shared<CreateTableSession>(*tableName, replaceQuestion(), &Dbf1);
    if (!shown(session->prepare()))
        return;
    // An image file decodes as a ЗОРБЕЛ.03 of the current layout.
    session->take([&file](SessionImage& image) {
        image.bytes.assign(file.bytes.begin(), file.bytes.end());
        return SessionOutcome{};
    });
    // The open table stays until the new one is really being made.
    if (Dbf1.isOpen())
        Close_DB();
    Create_DB(std::move(session));
}

// "Выход": ends the program without the save question and without writing the settings, once the
// write under way (if any) has ended and its outcome was shown.
void TForm1::Dsjl1Click() {
    quitting_ = true;
    whenWritten([] { QCoreApplication::exit(0); });
}

// Closing the main window: once the writes have ended.
void TForm1::closeEvent(QCloseEvent* event) {
    if (writing()) {
        event->ignore();
        whenWritten([this] { close(); });
        return;
    }
    if (!quitting_) {
        platform::ProgramSettings(kSettingsProgram).setText(kDefaultDir, defaultDir_);
        Close_DB();
    }
    event->accept();
}

// "Расчет S && V"
void TForm1::SV1Click() {
    if (!tableOpen())
        return;
    auto* Form3 = findChild<TForm3*>();
    if (!Form3)
        Form3 = new TForm3(this);
    const int tab = PageControl1->currentIndex() + 1;
    // The tab decides the letters offered; a letter's group is every row of the table that
    // carries it, visited in the table's order.
    Form3->setTable(&Dbf1, tab, orderedRows(Dbf1, order_->sort()));
    Form3->exec();
    // The statistics leave the table on the row they last went to; the grid shows it.
    if (const std::optional<std::int64_t> current = Form3->currentRow()) {
        const MeasurementModel& shown = model(tab);
        for (int row = 0; row < shown.rowCount(); ++row) {
            if (shown.tableRow(row) == *current) {
                DBGridPro.at(static_cast<std::size_t>(tab - 1))
                    ->setCurrentIndex(shown.index(row, 0));
                break;
            }
        }
    }
}

// "Диаграмма"
void TForm1::N34Click() {
    const int tab = currentTab();
    if (!tableOpen() || !tab)
        return;
    const QModelIndex current = DBGridPro.at(static_cast<std::size_t>(tab - 1))->currentIndex();
    if (!current.isValid())
        return;
    Form5->setRow(&Dbf1, model(tab).tableRow(current.row()));
    Form5->exec();
}

} // namespace comload
