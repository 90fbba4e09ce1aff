#pragma once
// The preview window of a prepared report: one page at a time, page navigation, zoom, print
// (through the printer dialog of platform/ui), one button per exporter the program adds, and
// "Закрыть" at the end of the tool bar; Esc closes it too.
// A page is made when it is shown, and it is the only one the window keeps.
// It is an ordinary top-level window: the program's other windows stay usable while it is open.

#include "platform/report/preparedreport.h"

#include <QMainWindow>
#include <QMetaObject>
#include <functional>
#include <vector>

class QAbstractItemModel;
class QAction;
class QComboBox;
class QIcon;
class QLabel;
class QScrollArea;
class QSpinBox;
class QToolBar;

namespace platform::report {

class PreviewPage;

class PreviewWindow : public QMainWindow {
    Q_OBJECT
public:
    // An export button: the program asks for the file, writes it and reports failures itself.
    struct Exporter {
        QString caption;
        std::function<void(QWidget* parent, const PreparedReport& report)> run;
    };

    // Zoom: a factor of the natural size (1.0: millimetres at the screen's resolution), or a
    // fit of the whole page or of its width into the window.
    enum class Fit { None, WholePage, PageWidth };

    explicit PreviewWindow(QWidget* parent = nullptr);
    ~PreviewWindow() override;

    // The preview of a program's report, one per owner window: made on first use with that
    // caption and those export buttons, then reused.
    static PreviewWindow& of(QWidget& owner, const QString& caption,
                             const std::function<std::vector<Exporter>()>& exporters);

    // "Отчет", "Печать": the owner's preview shows the report of `table` that `prepare` gives,
    // from its first page, raised above the other windows, and follows that table (follow()).
    static PreviewWindow& present(QWidget& owner, const QString& caption,
                                  const std::function<std::vector<Exporter>()>& exporters,
                                  const QAbstractItemModel& table,
                                  std::function<PreparedReport()> prepare);

    // Shows a newly prepared report from its first page; the previous one is discarded, and so is
    // the table it followed.
    void setReport(PreparedReport report);

    // Shows the report that `prepare` gives and prepares it again whenever `table` changes (rows
    // set, added, removed or edited), so that what is shown, printed and exported is always what
    // the table holds. Changes that come together are prepared once, on the next turn of the
    // event loop or when the report is next asked for, whichever comes first.
    void follow(const QAbstractItemModel& table, std::function<PreparedReport()> prepare);

    const PreparedReport& report(); // prepared again first if its table has changed

    void setExporters(std::vector<Exporter> exporters);

    int currentPage() const { return page_; } // 0-based
    void showPage(int page);                  // clamped to the pages there are

    double zoom() const { return zoom_; }
    Fit fit() const { return fit_; }
    void setZoom(double factor);
    void setFit(Fit fit);

    // Asks for the printer (platform::ui::dialogs().printerSetup) and prints, or prints on the
    // default printer without asking (printOnDefaultPrinter) once told so; reports a failure.
    void print();
    void setPrintWithoutDialog(bool withoutDialog) { printWithoutDialog_ = withoutDialog; }
    // The caption of the boxes that say printing failed; empty: the program's title.
    void setErrorCaption(const QString& caption) { errorCaption_ = caption; }

    // The tool bar's box "Найти" (hidden unless shown): Enter goes to the page that holds the text.
    void setFindVisible(bool visible);
    // Shows the first page from the current one on (wrapping round; after the current one when
    // the same text is looked for again) with a cell that holds `text`, without regard to case.
    // False, and the page stays, when no cell holds it.
    bool findText(const QString& text);

    // A button of the program's own at the end of the tool bar, before "Закрыть" ("Помощь").
    QAction* addCommand(const QString& caption, const QIcon& icon, std::function<void()> run);

    QAction* printAction() const { return printAction_; }
    QAction* findAction() const { return findAction_; }   // of the box "Найти"
    QAction* closeAction() const { return closeAction_; } // "Закрыть", Esc
    const std::vector<QAction*>& exportActions() const { return exportActions_; }

protected:
    // A fit follows the room the page has: the window's size, its tool bar, its first showing.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateView();
    void chooseZoom(int index);
    void stopFollowing();
    void tableChanged();
    void prepareAgain();

    PreparedReport report_;
    PreparedPage shown_; // the page shown: the one page of the report the window keeps
    int shownIndex_ = -1;
    std::function<PreparedReport()> prepare_; // of the table the report follows
    std::vector<QMetaObject::Connection> tableConnections_;
    bool stale_ = false;
    bool printWithoutDialog_ = false;
    QString errorCaption_;
    int page_ = 0;
    double zoom_ = 1.0;
    Fit fit_ = Fit::None;

    PreviewPage* pageView_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QSpinBox* pageBox_ = nullptr;
    QLabel* pageCountLabel_ = nullptr;
    QComboBox* zoomBox_ = nullptr;
    QAction* printAction_ = nullptr;
    QAction* firstAction_ = nullptr;
    QAction* previousAction_ = nullptr;
    QAction* nextAction_ = nullptr;
    QAction* lastAction_ = nullptr;
    QAction* exportSeparator_ = nullptr;
    QAction* findAction_ = nullptr;
    QAction* closeAction_ = nullptr;
    QString lastFound_;
    QToolBar* toolBar_ = nullptr;
    std::vector<QAction*> exportActions_;
    std::vector<Exporter> exporters_;
};

// Prints every page on the system's default printer (platform::ui::dialogs().defaultPrinter),
// asking nothing. Says in a box with `errorCaption` when no printer is installed ("Принтер не
// установлен") or printing failed; true when printed.
bool printOnDefaultPrinter(QWidget* parent, const PreparedReport& report,
                           const QString& documentName, const QString& errorCaption = {});

} // namespace platform::report
