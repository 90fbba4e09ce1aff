/*
 * Shows a built-in guide in a window with a contents tree beside a text browser, plus a toolbar
 * for history, home and in-page search. fillContents stores each page's and section's URL on its
 * tree item, and clicking or activating an item passes that URL to showPage. Every page change,
 * whatever caused it, reaches pageShown through the browser's sourceChanged signal, which retitles
 * the window and selects the matching tree entry. find searches the page and wraps round at its
 * end, and markFound colours the search box and sets the status bar to match. ShowGuide reuses an
 * open window found by object name under the top-level window, and OpenHelp prefers the program's
 * help file to the guide.
 */
#include "platform/help/helpwindow.h"

#include "platform/ui/dialogs.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTextBrowser>
#include <QToolBar>
#include <QTreeWidget>

namespace platform::help {

namespace {

// Each tree item carries its page or section URL under this role; fillContents writes it, and the
// click handlers and pageShown read it back.
constexpr int kUrlRole = Qt::UserRole;

// pageShown uses this to match a link into a section, such as page.html#totals, against an entry
// that lists only page.html.
QUrl withoutFragment(QUrl url) {
    url.setFragment(QString());
    return url;
}

} // namespace

HelpWindow::HelpWindow(Guide guide, QWidget* parent)
    : QMainWindow(parent, Qt::Window), guide_(std::move(guide)) {
    // ShowGuide looks up open windows by this name, so a second request for the same guide raises
    // this window instead of making another.
    setObjectName(guide_.name());
    // Closing the help window, even as the last visible one, does not quit the application.
    setAttribute(Qt::WA_QuitOnClose, false);

    browser_ = new QTextBrowser;
    // Links are followed inside the browser through setSource, so each one still raises
    // sourceChanged and reaches pageShown.
    browser_->setOpenExternalLinks(false);
    // The pages name the guides' style sheet for a browser; the text browser does not load it.
    if (QFile style(QStringLiteral(":/help/guide.css")); style.open(QIODevice::ReadOnly))
        browser_->document()->setDefaultStyleSheet(QString::fromUtf8(style.readAll()));
    contents_ = new QTreeWidget;
    contents_->setHeaderHidden(true);
    contents_->setColumnCount(1);
    auto* splitter = new QSplitter;
    splitter->addWidget(contents_);
    splitter->addWidget(browser_);
    splitter->setStretchFactor(1, 1);
    // These are the starting widths; the stretch factor on index 1 gives any extra width from a
    // resize to the page, not the contents.
    splitter->setSizes({230, 870});
    setCentralWidget(splitter);

    QToolBar* tools = addToolBar(QStringLiteral("Справка"));
    tools->setMovable(false);
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    back_ = tools->addAction(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Назад"),
                             browser_, &QTextBrowser::backward);
    back_->setShortcut(QKeySequence::Back);
    // Back and Forward start disabled and follow the browser's history through the
    // backwardAvailable and forwardAvailable connections below.
    back_->setEnabled(false);
    forward_ = tools->addAction(style()->standardIcon(QStyle::SP_ArrowForward),
                                QStringLiteral("Вперед"), browser_, &QTextBrowser::forward);
    forward_->setShortcut(QKeySequence::Forward);
    forward_->setEnabled(false);
    QAction* home =
        tools->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon),
                         QStringLiteral("Содержание"), [this] { showPage(guide_.home()); });
    home->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Home));
    tools->addSeparator();
    tools->addWidget(new QLabel(QStringLiteral(" Найти: ")));
    findBox_ = new QLineEdit;
    findBox_->setClearButtonEnabled(true);
    findBox_->setMaximumWidth(260);
    tools->addWidget(findBox_);
    QAction* findNext =
        tools->addAction(QStringLiteral("Найти"), [this] { find(findBox_->text()); });
    findNext->setShortcut(QKeySequence::FindNext);
    // Find previous has no toolbar button; adding it to the window is what lets its shortcut fire
    // while the window has focus.
    auto* findPrevious = new QAction(this);
    findPrevious->setShortcut(QKeySequence::FindPrevious);
    connect(findPrevious, &QAction::triggered, this, [this] { find(findBox_->text(), true); });
    addAction(findPrevious);
    auto* focusFind = new QAction(this);
    focusFind->setShortcut(QKeySequence::Find);
    connect(focusFind, &QAction::triggered, this, [this] {
        findBox_->setFocus();
        findBox_->selectAll();
    });
    addAction(focusFind);
    connect(findBox_, &QLineEdit::returnPressed, this, [this] { find(findBox_->text()); });
    // Any edit clears the red mark and status message left by a failed search, until the next
    // search.
    connect(findBox_, &QLineEdit::textChanged, this, [this] { markFound(true); });

    connect(browser_, &QTextBrowser::backwardAvailable, back_, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QAction::setEnabled);
    // Contents clicks, links, Back, Forward and Home all change the page through this one
    // connection.
    connect(browser_, &QTextBrowser::sourceChanged, this, &HelpWindow::pageShown);
    connect(contents_, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { showPage(item->data(0, kUrlRole).toUrl()); });
    connect(contents_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { showPage(item->data(0, kUrlRole).toUrl()); });

    // The tree is filled before the first page is shown so that pageShown can select the home
    // page's entry.
    fillContents();
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    // On a 1920×1040 available area, nine tenths is 1728×936, so the result is 1100×760; on
    // 1024×740 it is 921×666.
    resize(qMin(1100, screen.width() * 9 / 10), qMin(760, screen.height() * 9 / 10));
    // The first page is shown only after the signals are connected, so it too passes through
    // pageShown.
    showPage(guide_.home());
}

void HelpWindow::fillContents() {
    // The tree has two levels: pages at the top in guide order, each with its sections as
    // children.
    for (const GuidePage& page : guide_.pages()) {
        auto* item = new QTreeWidgetItem(contents_, {page.title});
        item->setData(0, kUrlRole, page.url);
        for (const GuideSection& section : page.sections) {
            auto* child = new QTreeWidgetItem(item, {section.title});
            child->setData(0, kUrlRole, section.url);
        }
    }
}

void HelpWindow::showPage(const QUrl& url) {
    // An entry without a stored URL reads back as an empty, invalid QUrl and leaves the current
    // page unchanged.
    if (url.isValid())
        browser_->setSource(url);
}

void HelpWindow::pageShown(const QUrl& url) {
    const QString title = browser_->documentTitle();
    setWindowTitle(title.isEmpty() ? QStringLiteral("Справка") : title);
    // The contents follow the page: its section when the link named one, else the page.
    QTreeWidgetItem* best = nullptr;
    // The tree is walked depth-first. An exact match, fragment included, wins and stops the walk;
    // otherwise the first entry equal to the URL without its fragment is kept. For example,
    // guide.html#b with only guide.html listed selects the page entry.
    for (QTreeWidgetItemIterator it(contents_); *it; ++it) {
        const QUrl item = (*it)->data(0, kUrlRole).toUrl();
        if (item == url) {
            best = *it;
            break;
        }
        if (!best && item == withoutFragment(url))
            best = *it;
    }
    // Signals are blocked so that moving the selection to follow the page does not emit the tree's
    // signals; a null best clears the selection.
    const QSignalBlocker blocker(contents_);
    contents_->setCurrentItem(best);
    if (best)
        contents_->scrollToItem(best);
    // A newly shown page drops the failure mark left by a search in the previous page.
    markFound(true);
}

bool HelpWindow::find(const QString& text, bool backward) {
    // Empty text neither searches nor changes the box's mark.
    if (text.isEmpty())
        return false;
    // Without FindCaseSensitively, QTextBrowser::find matches regardless of case.
    const QTextDocument::FindFlags flags =
        backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    bool found = browser_->find(text, flags);
    // The first search ran from the cursor to the end of the page (or to its start when backward).
    // Moving the cursor to the opposite end and searching once more wraps round, so a second miss
    // means the text is not on the page.
    if (!found) { // round the end of the page
        QTextCursor cursor = browser_->textCursor();
        cursor.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
        browser_->setTextCursor(cursor);
        found = browser_->find(text, flags);
    }
    markFound(found);
    if (!found)
        statusBar()->showMessage(QStringLiteral("Не найдено: %1").arg(text));
    return found;
}

void HelpWindow::markFound(bool found) {
    // An empty style sheet restores the box's normal look.
    findBox_->setStyleSheet(found ? QString() : QStringLiteral("background-color: #ffd6d6;"));
    if (found)
        statusBar()->clearMessage();
}

HelpWindow* ShowGuide(QWidget* parent, const QString& name) {
    // The main window keeps the help window, also when a window of its own asked for it.
    QWidget* owner = parent ? parent->window() : nullptr;
    // This climbs through each window's parent to the topmost window, so a dialog and the main
    // window find the same help window.
    while (owner && owner->parentWidget())
        owner = owner->parentWidget()->window();
    HelpWindow* window = nullptr;
    const QList<HelpWindow*> open =
        owner ? owner->findChildren<HelpWindow*>(name) : QList<HelpWindow*>();
    if (!open.isEmpty())
        window = open.constFirst();
    else
        window = new HelpWindow(Guide(name), owner);
    // A modal window (a report preview) would block a help window that is not modal itself.
    QWidget* modal = QApplication::activeModalWidget();
    // When the help window is itself the active modal widget, its modality is left as it is.
    if (modal != window) {
        const Qt::WindowModality wanted = modal ? Qt::ApplicationModal : Qt::NonModal;
        // Qt applies a window's modality only when the window is shown, so the window is hidden
        // here and shown again below.
        if (window->windowModality() != wanted) {
            window->hide();
            window->setWindowModality(wanted);
        }
    }
    // Raising and activating the window also brings an already open one to the front.
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void OpenHelp(QWidget* parent, const QString& helpFile, const QString& guide) {
    // The guide is shown when the path is not a regular file or the desktop does not open it.
    if (QFileInfo(helpFile).isFile() && ui::dialogs().openDocument(helpFile))
        return;
    ShowGuide(parent, guide);
}

} // namespace platform::help
