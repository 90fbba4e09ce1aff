#pragma once
// Every modal interaction of the programs (message boxes, file and printer dialogs, shell "open"
// of a document) goes through one replaceable service, so that tests answer it with a script and
// see what a user would have been shown.

#include <QColor>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

class QPrinter;
class QWidget;

namespace platform::ui {

enum class Icon { None, Information, Warning, Error, Question };

enum class Button { None = 0, Ok = 1, Cancel = 2, Yes = 4, No = 8 };
using Buttons = int; // a set of Button values or'ed together

constexpr Buttons operator|(Button a, Button b) {
    return static_cast<int>(a) | static_cast<int>(b);
}

struct Message {
    Message(QString text_ = {}, QString caption_ = {}, Icon icon_ = Icon::None,
            Buttons buttons_ = static_cast<int>(Button::Ok),
            std::optional<Button> defaultButton_ = std::nullopt)
        : text(std::move(text_)), caption(std::move(caption_)), icon(icon_), buttons(buttons_),
          defaultButton(defaultButton_) {}

    QString text;
    QString caption; // empty: the application's title
    Icon icon;
    Buttons buttons;
    // The button that Enter presses; none: the toolkit's choice (the first). A question whose
    // "Да" cannot be undone makes "Нет" the default.
    std::optional<Button> defaultButton;
};

struct FileRequest {
    QString title;            // empty: the system's default title
    QString filter;           // "Description (*.ext)|*.ext|..." as the programs write it
    int filterIndex = 1;      // counted from 1
    QString defaultExtension; // without dot; appended when the user types a name without one
    QString fileName;         // proposed name or folder
    bool existingOnly = true; // open: false lets any name through for the program to check
};

// What a save dialog answers: the file, and the filter (counted from 1) whose format it is to be
// written in. The name always carries an extension of that filter (unless it is one of any file).
struct SaveChoice {
    QString path;
    int filterIndex = 1;
    bool operator==(const SaveChoice&) const = default;
};

// The answer of a save dialog where the user typed `typed` with filter `filterIndex` chosen. A
// name with the extension of one of the request's filters keeps it and takes that filter (the
// chosen one first): the extension typed wins. Any other name gets the chosen filter's extension
// appended ("отчет" and "отчет.v2" with "*.xlsx" chosen: "отчет.xlsx", "отчет.v2.xlsx"); under a
// filter of any file, the request's default extension, and only to a name without one. An empty
// name stays empty.
SaveChoice saveChoice(const FileRequest& request, const QString& typed, int filterIndex);

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual Button message(QWidget* parent, const Message& message) = 0;
    virtual std::optional<QString> openFile(QWidget* parent, const FileRequest& request) = 0;
    virtual std::optional<SaveChoice> saveFile(QWidget* parent, const FileRequest& request) = 0;
    // Asks the desktop to open a document with its default program; true when it was handed over.
    virtual bool openDocument(const QString& path) = 0;
    // The printer dialog: the user picks and sets up the printer; true when confirmed.
    virtual bool printerSetup(QWidget* parent, QPrinter& printer) = 0;
    // Sets `printer` up as the system's default printer; false when no printer is installed. A
    // service without one answers that there is none.
    virtual bool defaultPrinter(QPrinter& printer) {
        (void)printer;
        return false;
    }
    // The colour dialog starting at `initial`; the chosen colour, empty when cancelled. A service
    // without one answers as if cancelled.
    virtual std::optional<QColor> chooseColour(QWidget* parent, const QColor& initial) {
        (void)parent;
        (void)initial;
        return std::nullopt;
    }
    // The print preview window, modal: `paint` draws the document on the printer's pages, for the
    // preview and again when the user prints from the window. False when a painting failed. A
    // service without one shows nothing and answers true.
    virtual bool printPreview(QWidget* parent, QPrinter& printer,
                              const std::function<bool(QPrinter&)>& paint) {
        (void)parent;
        (void)printer;
        (void)paint;
        return true;
    }
};

// The service the programs call; the real dialogs unless a test installed another one.
Dialogs& dialogs();
// Installs `replacement` (nullptr: the real dialogs) and returns the service it replaced.
Dialogs* install(Dialogs* replacement);

// The program's title, the caption of boxes that name none ("ЗОРБЕЛ").
void setApplicationTitle(const QString& title);
QString applicationTitle();

// Shorthands for the common boxes.
Button showMessage(QWidget* parent, const QString& text, const QString& caption = {}); // no icon
Button inform(QWidget* parent, const QString& text, const QString& caption = {});
Button warn(QWidget* parent, const QString& text, const QString& caption = {});
Button fail(QWidget* parent, const QString& text, const QString& caption = {});
bool confirm(QWidget* parent, const QString& text, const QString& caption = {});
// The save dialog of a request with one filter, where the program needs only the file's name.
std::optional<QString> saveFileName(QWidget* parent, const FileRequest& request);

// "PDF files (*.pdf)|*.pdf|All (*.*)|*.*" as a Qt name filter list ("PDF files (*.pdf);;...").
QString toQtFilter(const QString& filter);

} // namespace platform::ui
