#pragma once
// A scripted stand-in for the modal dialogs: it answers from queues that a test fills and
// records everything a user would have been shown. Installed for its lifetime; afterwards the
// service it replaced is back (the real dialogs, or an outer scripted double). A message box the
// test did not expect fails that test, with the box's caption and text: a box no test looks at
// must not pass unnoticed.

#include "platform/ui/dialogs.h"

#include <QStringList>
#include <deque>
#include <vector>

namespace platform::testing {

using ui::Button;

class ScriptedDialogs final : public ui::Dialogs {
public:
    struct FileShown {
        bool save = false;
        ui::FileRequest request;
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;
    Q_DISABLE_COPY(ScriptedDialogs)

    // The message boxes the test expects, in the order they are to come: the next one shows
    // exactly `text` (answerMessage: whatever it says) and is answered with `answer`. A box
    // beyond these, or with another text, fails the test and is answered with its first button
    // (Ok or Yes); a box expected but never shown fails it when the double goes.
    void expectMessage(const QString& text, Button answer = Button::Ok) {
        expectedMessages_.push_back({text, answer});
    }
    void answerMessage(Button answer) { expectedMessages_.push_back({std::nullopt, answer}); }

    // File dialogs' answers, used in order; an unscripted file dialog is cancelled. A save
    // dialog answers as the real one does for a user who typed `path` with filter `filterIndex`
    // chosen (0: the one the request chose), see saveChoice.
    void answerFile(std::optional<QString> path, int filterIndex = 0) {
        fileAnswers_.push_back({std::move(path), filterIndex});
    }
    void failOpenDocument() { openDocumentResult_ = false; }
    // Confirms the next printer dialog; with a file name the printer prints into that PDF file,
    // as a user would choose printing to a file. Unscripted printer dialogs are cancelled.
    void answerPrinterSetup(bool confirm, QString outputFile = {}) {
        printerAnswers_.push_back({confirm, std::move(outputFile)});
    }

    // The next print preview paints its pages into this PDF file, as the preview window would
    // show them. An unscripted preview paints into a temporary file that is removed afterwards.
    void answerPrintPreview(QString outputFile) {
        previewAnswers_.push_back(std::move(outputFile));
    }

    // The system's default printer prints into this PDF file; before this call (and after one
    // with an empty name) no printer is installed, whatever this machine has.
    void setDefaultPrinter(QString outputFile) { defaultPrinterOutput_ = std::move(outputFile); }

    // Confirms the next colour dialog with this colour; unscripted colour dialogs are cancelled.
    void answerColour(QColor colour) { colourAnswers_.push_back(colour); }

    std::vector<ui::Message> messages; // every box shown, in order
    std::vector<FileShown> files;      // every file dialog shown
    QStringList openedDocuments;       // every document handed to the desktop
    int printerSetups = 0;             // printer dialogs shown
    int colourDialogs = 0;             // colour dialogs shown
    int printPreviews = 0;             // print preview windows shown

    QStringList messageTexts() const;

    Button message(QWidget* parent, const ui::Message& message) override;
    std::optional<QString> openFile(QWidget* parent, const ui::FileRequest& request) override;
    std::optional<ui::SaveChoice> saveFile(QWidget* parent,
                                           const ui::FileRequest& request) override;
    bool defaultPrinter(QPrinter& printer) override;
    bool openDocument(const QString& path) override;
    bool printerSetup(QWidget* parent, QPrinter& printer) override;
    std::optional<QColor> chooseColour(QWidget* parent, const QColor& initial) override;
    bool printPreview(QWidget* parent, QPrinter& printer,
                      const std::function<bool(QPrinter&)>& paint) override;

private:
    struct FileAnswer {
        std::optional<QString> path;
        int filterIndex = 0;
    };
    FileAnswer nextFile(bool save, const ui::FileRequest& request);

    struct ExpectedMessage {
        std::optional<QString> text; // empty: any text
        Button answer = Button::Ok;
    };
    std::deque<ExpectedMessage> expectedMessages_;
    std::deque<FileAnswer> fileAnswers_;
    QString defaultPrinterOutput_;
    bool openDocumentResult_ = true;
    struct PrinterAnswer {
        bool confirm = false;
        QString outputFile;
    };
    std::deque<PrinterAnswer> printerAnswers_;
    std::deque<QColor> colourAnswers_;
    std::deque<QString> previewAnswers_;
    ui::Dialogs* replaced_ = nullptr;
};

} // namespace platform::testing
