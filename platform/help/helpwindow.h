#pragma once
// The help window of every program and the help command they share.
//
// The window shows a built-in guide (guide.h): the contents on the left (the pages and their
// sections), the page on the right, and a tool bar with "Назад", "Вперед", "Содержание" and the
// box "Найти". It needs neither a browser nor a network: the pages are resources of the program.

#include "platform/help/guide.h"

#include <QMainWindow>

class QLineEdit;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

namespace platform::help {

class HelpWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit HelpWindow(Guide guide, QWidget* parent = nullptr);

    const Guide& guide() const { return guide_; }
    void showPage(const QUrl& url);
    // Selects the next (or previous) place of `text` in the page shown, going round at its end;
    // false, and the box "Найти" marked, when the page does not hold it. Case is ignored.
    bool find(const QString& text, bool backward = false);

    QTextBrowser* browser() const { return browser_; }
    QTreeWidget* contents() const { return contents_; }
    QLineEdit* findBox() const { return findBox_; }
    QAction* backAction() const { return back_; }
    QAction* forwardAction() const { return forward_; }

private:
    void fillContents();
    void pageShown(const QUrl& url);
    void markFound(bool found);

    Guide guide_;
    QTextBrowser* browser_ = nullptr;
    QTreeWidget* contents_ = nullptr;
    QLineEdit* findBox_ = nullptr;
    QAction* back_ = nullptr;
    QAction* forward_ = nullptr;
};

// Shows the guide `name` in its help window, made on first use and kept by the window of
// `parent`; a window already open is brought to the front. Opened while a modal window is up
// (a report preview), the help window is modal too, so that it can be read and closed.
HelpWindow* ShowGuide(QWidget* parent, const QString& name);

// The help command of every program: `helpFile` (the program's own help file, as the program has
// always looked for it) is handed to the desktop where it is present; where it is absent, or the
// desktop does not take it, the program's built-in guide `guide` is shown instead.
void OpenHelp(QWidget* parent, const QString& helpFile, const QString& guide);

} // namespace platform::help
