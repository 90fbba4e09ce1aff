#pragma once
// Every modal interaction of the programs (message boxes, file and printer dialogs, shell "open"
// of a document) goes through one replaceable service, so that tests answer it with a script and
// see what a user would have been shown.

#include <QColor>
#include <QString>
#include <functional>
#include <optional>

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
    QString text;
    QString caption; // empty: the application's title
    Icon icon = Icon::None;
    Buttons buttons = static_cast<int>(Button::Ok);
};

struct FileRequest {
    QString title;            // empty: the system's default title
    QString filter;           // "Description (*.ext)|*.ext|..." as the programs write it
    int filterIndex = 1;      // counted from 1
    QString defaultExtension; // without dot; appended when the user types a name without one
    QString fileName;         // proposed name or folder
    bool existingOnly = true; // open: false lets any name through for the program to check
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual Button message(QWidget* parent, const Message& message) = 0;
    virtual std::optional<QString> openFile(QWidget* parent, const FileRequest& request) = 0;
    virtual std::optional<QString> saveFile(QWidget* parent, const FileRequest& request) = 0;
    // Asks the desktop to open a document with its default program; true when it was handed over.
    virtual bool openDocument(const QString& path) = 0;
    // The printer dialog: the user picks and sets up the printer; true when confirmed.
    virtual bool printerSetup(QWidget* parent, QPrinter& printer) = 0;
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

// "PDF files (*.pdf)|*.pdf|All (*.*)|*.*" as a Qt name filter list ("PDF files (*.pdf);;...").
QString toQtFilter(const QString& filter);

} // namespace platform::ui
