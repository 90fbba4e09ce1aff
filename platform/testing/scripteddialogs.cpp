/*
 * Replaces the modal dialog service with a scripted one for a test's lifetime. The constructor
 * installs this object and keeps the service it replaced; the destructor puts that service back
 * and fails the test for each expected message box still queued. Each override first records what
 * a user would have seen in the public fields, then takes the front entry of its own queue. An
 * empty queue gives the cancelling answer (no file, no colour, a refused printer dialog), except
 * for message boxes, which fail the test. Print paths point the QPrinter at a PDF file so a test
 * can read back what was painted.
 */
#include "platform/testing/scripteddialogs.h"

#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace platform::testing {

using namespace ui;

namespace {

// An empty caption is reported as applicationTitle(), so the failure names the title the box would
// carry.
std::string shown(const Message& message) {
    const QString caption = message.caption.isEmpty() ? applicationTitle() : message.caption;
    return QStringLiteral("«%1»: «%2»").arg(caption, message.text).toStdString();
}

} // namespace

// install returns the service that was in place, which the destructor reinstalls; nested doubles
// therefore unwind in reverse order.
ScriptedDialogs::ScriptedDialogs() : replaced_(install(this)) {}
ScriptedDialogs::~ScriptedDialogs() {
    // Restored before the leftover check so later calls reach the outer service; each entry left
    // in the queue is a box the test expected but never saw, and an entry without text is reported
    // as "(any text)".
    install(replaced_);
    for (const ExpectedMessage& expected : expectedMessages_)
        ADD_FAILURE() << "An expected message box was never shown: «"
                      << expected.text.value_or(QStringLiteral("(any text)")).toStdString() << "»";
}

QStringList ScriptedDialogs::messageTexts() const {
    QStringList texts;
    for (const Message& m : messages)
        texts.append(m.text);
    return texts;
}

// The box is recorded before any matching, so unexpected and mismatched boxes also appear in
// messages.
Button ScriptedDialogs::message(QWidget*, const Message& message) {
    messages.push_back(message);
    if (!expectedMessages_.empty()) {
        // The front entry is used up even when its text differs, so the remaining expectations
        // stay paired with the boxes that follow.
        const ExpectedMessage expected = expectedMessages_.front();
        expectedMessages_.pop_front();
        if (!expected.text || *expected.text == message.text)
            return expected.answer;
        ADD_FAILURE() << "A message box other than the expected one: " << shown(message)
                      << ", expected «" << expected.text->toStdString() << "»";
        return expected.answer;
    }
    ADD_FAILURE() << "An unexpected message box: " << shown(message);
    // The first of Ok, Yes, No, Cancel present in the box's button mask answers it; a Yes|No box
    // gets Yes, and a mask holding none of them gets Ok.
    for (Button b : {Button::Ok, Button::Yes, Button::No, Button::Cancel}) {
        if (message.buttons & static_cast<int>(b))
            return b;
    }
    return Button::Ok;
}

// Every file dialog is recorded, with whether it saves; an empty queue returns a FileAnswer
// without a path, which both callers treat as cancelled.
ScriptedDialogs::FileAnswer ScriptedDialogs::nextFile(bool save, const FileRequest& request) {
    files.push_back(FileShown{save, request});
    if (fileAnswers_.empty())
        return {};
    FileAnswer answer = fileAnswers_.front();
    fileAnswers_.pop_front();
    return answer;
}

std::optional<QString> ScriptedDialogs::openFile(QWidget*, const FileRequest& request) {
    return nextFile(false, request).path;
}

std::optional<SaveChoice> ScriptedDialogs::saveFile(QWidget*, const FileRequest& request) {
    const FileAnswer answer = nextFile(true, request);
    // A cancelled answer returns before saveChoice, which otherwise turns the typed path and
    // filter index into the real dialog's result.
    if (!answer.path)
        return std::nullopt;
    return saveChoice(request, *answer.path, answer.filterIndex);
}

bool ScriptedDialogs::defaultPrinter(QPrinter& printer) {
    // An empty output name means no default printer, whatever the machine has.
    if (defaultPrinterOutput_.isEmpty())
        return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(defaultPrinterOutput_);
    return true;
}

bool ScriptedDialogs::openDocument(const QString& path) {
    // The path is recorded even when failOpenDocument made the result false.
    openedDocuments.append(path);
    return openDocumentResult_;
}

std::optional<QColor> ScriptedDialogs::chooseColour(QWidget*, const QColor&) {
    ++colourDialogs;
    if (colourAnswers_.empty())
        return std::nullopt;
    const QColor colour = colourAnswers_.front();
    colourAnswers_.pop_front();
    return colour;
}

bool ScriptedDialogs::printerSetup(QWidget*, QPrinter& printer) {
    // Counted before the queue check, so cancelled dialogs count too.
    ++printerSetups;
    if (printerAnswers_.empty())
        return false;
    const PrinterAnswer answer = printerAnswers_.front();
    printerAnswers_.pop_front();
    // A confirmation without a file name leaves the printer as the caller set it up.
    if (answer.confirm && !answer.outputFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(answer.outputFile);
    }
    return answer.confirm;
}

bool ScriptedDialogs::printPreview(QWidget*, QPrinter& printer,
                                   const std::function<bool(QPrinter&)>& paint) {
    ++printPreviews;
    // The scratch folder and its PDF are removed when this returns, after paint has written, so an
    // unscripted preview leaves no file.
    QTemporaryDir scratch;
    QString output = scratch.filePath(QStringLiteral("preview.pdf"));
    if (!previewAnswers_.empty()) {
        output = previewAnswers_.front();
        previewAnswers_.pop_front();
    }
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(output);
    // The result is paint's own, so a preview into an unwritable path reports false.
    return paint(printer);
}

} // namespace platform::testing
