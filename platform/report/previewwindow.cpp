/*
 * The preview window draws one prepared page at a time on a grey desk, scaled by a fixed zoom
 * factor or by a fit into the viewport, with tool bar actions for paging, zoom, printing, finding
 * text and the program's exporters. While it follows a table, the model's change signals mark the
 * report stale, and one zero-delay timer prepares it again; report(), print() and findText() also
 * prepare first when stale. updateView() is the one place that recomputes a fit's zoom, makes the
 * page to show and syncs every control to page_ and zoom_. shown_ holds a copy of that page, so
 * PreviewPage's pointer stays valid while the report makes other pages.
 */
#include "platform/report/previewwindow.h"

#include "platform/report/reportpainter.h"
#include "platform/ui/dialogs.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <cmath>

namespace platform::report {

namespace {

// Added on each side of the sheet, both in PreviewPage's size and as the sheet's offset when
// painting.
constexpr int kSheetGap = 12; // pixels of grey around the sheet

// One entry of the zoom box: a fit, or with Fit::None the fixed factor; factor is 0 and unused for
// fits.
struct ZoomChoice {
    const char* caption;
    PreviewWindow::Fit fit;
    double factor;
};

// Indices match the combo box entries, which are added in this order; chooseZoom() and
// updateView() index this array with the box's index.
constexpr ZoomChoice kZoomChoices[] = {
    {"Страница целиком", PreviewWindow::Fit::WholePage, 0.0},
    {"По ширине страницы", PreviewWindow::Fit::PageWidth, 0.0},
    {"50%", PreviewWindow::Fit::None, 0.5},
    {"75%", PreviewWindow::Fit::None, 0.75},
    {"100%", PreviewWindow::Fit::None, 1.0},
    {"150%", PreviewWindow::Fit::None, 1.5},
    {"200%", PreviewWindow::Fit::None, 2.0},
};

// Bounds for every zoom, whether set or computed by a fit; a tiny viewport giving 0.03 still shows
// at 0.1.
constexpr double kMinZoom = 0.1;
constexpr double kMaxZoom = 8.0;

const QString kPrintFailed = QStringLiteral("Не удалось напечатать отчет.");
const QString kCloseCaption = QStringLiteral("Закрыть");

} // namespace

// The sheet of the current page on a grey desk.
class PreviewPage final : public QWidget {
public:
    // paintEvent() fills the whole rectangle itself, so Qt need not erase the background first.
    explicit PreviewPage(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // Keeps pointers, not copies, so report and page must outlive the next show(); the window
    // passes its own report_ and shown_. The size is the sheet in pixels rounded up plus the gaps:
    // 210 mm at 4 px/mm gives 840 + 24 = 864 pixels.
    void show(const PreparedReport* report, const PreparedPage* page, double pixelsPerMm) {
        report_ = report;
        page_ = page;
        pixelsPerMm_ = pixelsPerMm;
        const QSizeF sheet = report->layout().page.size() * pixelsPerMm;
        resize(static_cast<int>(std::ceil(sheet.width())) + 2 * kSheetGap,
               static_cast<int>(std::ceil(sheet.height())) + 2 * kSheetGap);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Until show() is first called only the desk is painted.
        painter.fillRect(rect(), palette().color(QPalette::Dark));
        if (!report_ || !page_)
            return;
        const QSizeF size = report_->layout().page.size() * pixelsPerMm_;
        const QRectF sheet(QPointF(kSheetGap, kSheetGap), size);
        // The shadow, offset 3 px, is drawn before the white sheet, so only its right and bottom
        // edges remain visible.
        painter.fillRect(sheet.translated(3, 3), Qt::gray);
        painter.fillRect(sheet, Qt::white);
        painter.setRenderHint(QPainter::Antialiasing);
        // Cells are placed in mm from the sheet's top-left corner, scaled by the same pixelsPerMm_
        // the size was computed with.
        ReportPainter(*report_, pixelsPerMm_, this).paint(painter, *page_, sheet.topLeft());
    }

private:
    const PreparedReport* report_ = nullptr;
    const PreparedPage* page_ = nullptr;
    double pixelsPerMm_ = 1.0;
};

PreviewWindow::PreviewWindow(QWidget* parent) : QMainWindow(parent, Qt::Window) {
    toolBar_ = addToolBar(QStringLiteral("Просмотр"));
    toolBar_->setMovable(false);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    printAction_ = toolBar_->addAction(QIcon::fromTheme(QStringLiteral("document-print")),
                                       QStringLiteral("Печать"), this, &PreviewWindow::print);
    printAction_->setShortcut(QKeySequence::Print);
    exportSeparator_ = toolBar_->addSeparator();

    // Builds one navigation button; target maps the current page to the wanted one and showPage()
    // clamps it, so "previous" on page 0 stays on page 0.
    const auto navigation = [this](QStyle::StandardPixmap icon, const char* tip,
                                   const QKeySequence& key, auto target) {
        QAction* action = toolBar_->addAction(style()->standardIcon(icon), QString(), this,
                                              [this, target] { showPage(target(page_)); });
        action->setToolTip(QString::fromUtf8(tip));
        action->setShortcut(key);
        return action;
    };
    firstAction_ = navigation(QStyle::SP_MediaSkipBackward, "Первая страница",
                              QKeySequence(Qt::CTRL | Qt::Key_Home), [](int) { return 0; });
    previousAction_ = navigation(QStyle::SP_MediaSeekBackward, "Предыдущая страница",
                                 QKeySequence(Qt::Key_PageUp), [](int p) { return p - 1; });
    pageBox_ = new QSpinBox(this);
    pageBox_->setMinimum(1);
    // valueChanged then fires on Enter, arrows or leaving the box rather than on every digit, so
    // typing 12 does not show page 1 first.
    pageBox_->setKeyboardTracking(false);
    toolBar_->addWidget(pageBox_);
    pageCountLabel_ = new QLabel(this);
    toolBar_->addWidget(pageCountLabel_);
    nextAction_ = navigation(QStyle::SP_MediaSeekForward, "Следующая страница",
                             QKeySequence(Qt::Key_PageDown), [](int p) { return p + 1; });
    lastAction_ = navigation(QStyle::SP_MediaSkipForward, "Последняя страница",
                             QKeySequence(Qt::CTRL | Qt::Key_End),
                             [this](int) { return report_.pageCount() - 1; });
    // The box counts from 1, page_ from 0.
    connect(pageBox_, &QSpinBox::valueChanged, this, [this](int value) { showPage(value - 1); });

    toolBar_->addSeparator();
    zoomBox_ = new QComboBox(this);
    for (const ZoomChoice& choice : kZoomChoices)
        zoomBox_->addItem(QString::fromUtf8(choice.caption));
    zoomBox_->setToolTip(QStringLiteral("Масштаб"));
    toolBar_->addWidget(zoomBox_);
    // activated fires only on the user's choice, not when updateView() sets the current index.
    connect(zoomBox_, &QComboBox::activated, this, &PreviewWindow::chooseZoom);

    auto* findBox = new QLineEdit(this);
    findBox->setPlaceholderText(QStringLiteral("Найти"));
    findBox->setClearButtonEnabled(true);
    findBox->setMinimumWidth(120);
    findBox->setMaximumWidth(180);
    // The action addWidget() returns controls the box's visibility; hidden until
    // setFindVisible(true).
    findAction_ = toolBar_->addWidget(findBox);
    findAction_->setVisible(false);
    // Empty text is ignored; a miss says so in a box and the page stays.
    connect(findBox, &QLineEdit::returnPressed, this, [this, findBox] {
        if (!findBox->text().isEmpty() && !findText(findBox->text()))
            ui::inform(this, QStringLiteral("Текст \"%1\" не найден.").arg(findBox->text()));
    });

    closeAction_ = toolBar_->addAction(style()->standardIcon(QStyle::SP_DialogCloseButton),
                                       kCloseCaption, this, &QWidget::close);
    closeAction_->setShortcut(QKeySequence(Qt::Key_Escape));
    closeAction_->setToolTip(QStringLiteral("Закрыть (Esc)"));

    pageView_ = new PreviewPage(this);
    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    scroll_->setWidget(pageView_);
    setCentralWidget(scroll_);
    // Lets eventFilter() recompute a fit when the viewport is resized.
    scroll_->viewport()->installEventFilter(this);
    resize(1000, 750);
    // Runs updateView() once on the empty report, so the controls start consistent.
    setZoom(1.0);
}

PreviewWindow::~PreviewWindow() = default;

// Stopping first means a change of the old table still queued cannot replace the new report.
// shownIndex_ = -1 forces the page to be made even when page_ is unchanged; clearing lastFound_
// makes the next find start at the current page.
void PreviewWindow::setReport(PreparedReport report) {
    stopFollowing();
    report_ = std::move(report);
    shownIndex_ = -1;
    lastFound_.clear();
    showPage(0);
}

void PreviewWindow::follow(const QAbstractItemModel& table,
                           std::function<PreparedReport()> prepare) {
    // setReport() clears prepare_ through stopFollowing(), so prepare_ must be stored after it.
    setReport(prepare());
    prepare_ = std::move(prepare);
    const auto changed = [this] { tableChanged(); };
    tableConnections_ = {
        connect(&table, &QAbstractItemModel::modelReset, this, changed),
        connect(&table, &QAbstractItemModel::layoutChanged, this, changed),
        connect(&table, &QAbstractItemModel::dataChanged, this, changed),
        connect(&table, &QAbstractItemModel::headerDataChanged, this, changed),
        connect(&table, &QAbstractItemModel::rowsInserted, this, changed),
        connect(&table, &QAbstractItemModel::rowsRemoved, this, changed),
        connect(&table, &QAbstractItemModel::rowsMoved, this, changed),
        connect(&table, &QAbstractItemModel::columnsInserted, this, changed),
        connect(&table, &QAbstractItemModel::columnsRemoved, this, changed),
        connect(&table, &QObject::destroyed, this, [this] { stopFollowing(); }),
    };
}

// With stale_ false, a prepareAgain() already queued on the timer does nothing.
void PreviewWindow::stopFollowing() {
    for (const QMetaObject::Connection& connection : tableConnections_)
        disconnect(connection);
    tableConnections_.clear();
    prepare_ = nullptr;
    stale_ = false;
}

// Only the first change since the last preparation queues the timer, so a reset followed by
// inserted rows in the same turn prepares once.
void PreviewWindow::tableChanged() {
    if (stale_)
        return;
    stale_ = true;
    QTimer::singleShot(0, this, &PreviewWindow::prepareAgain);
}

// The report of the table as it is now, on the page the user was reading where it still exists.
void PreviewWindow::prepareAgain() {
    // Nothing to do when report() or print() already prepared it before the timer fired, or when
    // following stopped.
    if (!stale_ || !prepare_)
        return;
    stale_ = false;
    report_ = prepare_();
    shownIndex_ = -1;
    // showPage() clamps the old page to the new count: on page 5 of a report that now has 3 pages,
    // page 3 is shown.
    showPage(page_);
}

const PreparedReport& PreviewWindow::report() {
    prepareAgain();
    return report_;
}

PreviewWindow& PreviewWindow::present(QWidget& owner, const QString& caption,
                                      const std::function<std::vector<Exporter>()>& exporters,
                                      const QAbstractItemModel& table,
                                      std::function<PreparedReport()> prepare) {
    // An existing preview is reused; caption and exporters are applied only when it is made.
    PreviewWindow& preview = of(owner, caption, exporters);
    preview.follow(table, std::move(prepare));
    preview.show();
    preview.raise();
    preview.activateWindow();
    return preview;
}

PreviewWindow& PreviewWindow::of(QWidget& owner, const QString& caption,
                                 const std::function<std::vector<Exporter>()>& exporters) {
    // Only direct children count, which the preview is because the owner is its parent;
    // exporters() is called only when a window is made.
    if (auto* preview = owner.findChild<PreviewWindow*>(QString(), Qt::FindDirectChildrenOnly))
        return *preview;
    auto* preview = new PreviewWindow(&owner);
    preview->setWindowTitle(caption);
    preview->setExporters(exporters());
    return *preview;
}

void PreviewWindow::setExporters(std::vector<Exporter> exporters) {
    // The old buttons go before exporters_ is replaced, since their lambdas index exporters_.
    for (QAction* action : exportActions_) {
        toolBar_->removeAction(action);
        delete action;
    }
    exportActions_.clear();
    exporters_ = std::move(exporters);
    for (std::size_t i = 0; i < exporters_.size(); ++i) {
        auto* action = new QAction(exporters_[i].caption, this);
        // Captures the index, not the exporter; the exporter gets report(), so a stale report is
        // prepared before it is exported.
        connect(action, &QAction::triggered, this, [this, i] {
            if (exporters_[i].run)
                exporters_[i].run(this, report());
        });
        // Export buttons land before the separator, in the order given, after "Печать".
        toolBar_->insertAction(exportSeparator_, action);
        exportActions_.push_back(action);
    }
}

void PreviewWindow::showPage(int page) {
    // std::max keeps the upper bound no lower than 0, as std::clamp requires; with no pages, page_
    // becomes 0.
    page_ = std::clamp(page, 0, std::max(report_.pageCount() - 1, 0));
    updateView();
    // Every change of page starts at the top of the sheet.
    scroll_->verticalScrollBar()->setValue(0);
}

void PreviewWindow::setZoom(double factor) {
    // A fixed factor ends any fit.
    fit_ = Fit::None;
    zoom_ = std::clamp(factor, kMinZoom, kMaxZoom);
    updateView();
}

void PreviewWindow::setFit(Fit fit) {
    fit_ = fit;
    updateView();
}

void PreviewWindow::chooseZoom(int index) {
    // Guards against -1 or any index the array lacks.
    if (index < 0 || index >= static_cast<int>(std::size(kZoomChoices)))
        return;
    const ZoomChoice& choice = kZoomChoices[index];
    if (choice.fit == Fit::None)
        setZoom(choice.factor);
    else
        setFit(choice.fit);
}

void PreviewWindow::print() {
    // A stale report is prepared first; with no pages nothing is printed.
    prepareAgain();
    if (report_.pageCount() == 0)
        return;
    if (printWithoutDialog_) {
        printOnDefaultPrinter(this, report_, windowTitle(), errorCaption_);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer, report_.layout().page);
    // The dialog offers every page.
    printer.setFromTo(1, report_.pageCount());
    printer.setDocName(windowTitle());
    // A failure is reported only when the dialog was accepted and printing then failed.
    if (ui::dialogs().printerSetup(this, printer) && !printReport(printer, report_))
        ui::fail(this, kPrintFailed, errorCaption_);
}

bool printOnDefaultPrinter(QWidget* parent, const PreparedReport& report,
                           const QString& documentName, const QString& errorCaption) {
    QPrinter printer(QPrinter::HighResolution);
    if (!ui::dialogs().defaultPrinter(printer)) {
        ui::fail(parent, QStringLiteral("Принтер не установлен"), errorCaption);
        return false;
    }
    setUpPrinter(printer, report.layout().page);
    printer.setDocName(documentName);
    if (printReport(printer, report))
        return true;
    ui::fail(parent, kPrintFailed, errorCaption);
    return false;
}

void PreviewWindow::setFindVisible(bool visible) {
    findAction_->setVisible(visible);
}

bool PreviewWindow::findText(const QString& text) {
    prepareAgain();
    const int pages = report_.pageCount();
    // Looking again for the last text found starts after the current page, so repeated Enter steps
    // through pages; with 4 pages on the last (index 3), first is 4 and step 0 gives page 0.
    const int first = text.compare(lastFound_, Qt::CaseInsensitive) == 0 ? page_ + 1 : page_;
    // With no pages the loop does not run, so the modulo never divides by zero.
    for (int step = 0; step < pages && !text.isEmpty(); ++step) {
        const int page = (first + step) % pages;
        // Each page searched is made through the report's value event; a hit shows its page, not
        // the cell.
        for (const PreparedLine& line : report_.page(page).lines) {
            for (const PreparedCell& cell : line.cells) {
                if (cell.text.contains(text, Qt::CaseInsensitive)) {
                    lastFound_ = text;
                    showPage(page);
                    return true;
                }
            }
        }
    }
    return false;
}

QAction* PreviewWindow::addCommand(const QString& caption, const QIcon& icon,
                                   std::function<void()> run) {
    auto* action = new QAction(icon, caption, this);
    connect(action, &QAction::triggered, this, std::move(run));
    toolBar_->insertAction(closeAction_, action);
    return action;
}

bool PreviewWindow::eventFilter(QObject* watched, QEvent* event) {
    // A fixed zoom keeps its factor when the viewport is resized.
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize && fit_ != Fit::None)
        updateView();
    return QMainWindow::eventFilter(watched, event);
}

void PreviewWindow::updateView() {
    const double screenPixelsPerMm = dotsPerMm(logicalDpiX());
    const QSizeF sheet = report_.layout().page.size();
    if (fit_ != Fit::None) {
        // The viewport minus the gap on both sides.
        QSize room = scroll_->viewport()->size() - QSize(2 * kSheetGap, 2 * kSheetGap);
        if (fit_ == Fit::PageWidth) // the page runs below the window: leave room for the scroll bar
            room.rwidth() -= style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        // E.g. 776 px of room for a 210 mm sheet at 3.78 px/mm gives 776 / 793.8, about 0.98.
        const double byWidth = room.width() / (sheet.width() * screenPixelsPerMm);
        const double byHeight = room.height() / (sheet.height() * screenPixelsPerMm);
        zoom_ = std::clamp(fit_ == Fit::WholePage ? std::min(byWidth, byHeight) : byWidth, kMinZoom,
                           kMaxZoom);
    }
    // Comparing indices keeps the copy while the same page is shown, so zooming or resizing makes
    // no page again.
    if (shownIndex_ != page_) { // a page is made when it is shown, and kept while it is
        shown_ = report_.page(page_);
        shownIndex_ = page_;
    }
    pageView_->show(&report_, &shown_, screenPixelsPerMm * zoom_);

    const int pages = report_.pageCount();
    // Without blocking, setMaximum() or setValue() could fire valueChanged and call showPage()
    // from inside updateView().
    const QSignalBlocker blocker(pageBox_);
    // At least 1, matching the minimum set in the constructor.
    pageBox_->setMaximum(std::max(pages, 1));
    pageBox_->setValue(page_ + 1);
    pageCountLabel_->setText(QStringLiteral(" из %1 ").arg(pages));
    firstAction_->setEnabled(page_ > 0);
    previousAction_->setEnabled(page_ > 0);
    nextAction_->setEnabled(page_ + 1 < pages);
    lastAction_->setEnabled(page_ + 1 < pages);
    printAction_->setEnabled(pages > 0);
    for (QAction* action : exportActions_)
        action->setEnabled(pages > 0);
    const QSignalBlocker zoomBlocker(zoomBox_);
    int current = -1;
    for (int i = 0; i < static_cast<int>(std::size(kZoomChoices)); ++i) {
        const ZoomChoice& choice = kZoomChoices[i];
        // Fits match by their kind, fixed factors by value within 1e-9.
        if (choice.fit == fit_ && (fit_ != Fit::None || std::abs(choice.factor - zoom_) < 1e-9))
            current = i;
    }
    zoomBox_->setCurrentIndex(current); // -1 (blank) for a factor that is no choice
}

} // namespace platform::report
