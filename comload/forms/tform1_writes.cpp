// How the main window writes its table: every change runs on a worker thread, one at a time,
// while the window repaints and scrolls; the outcome is shown once, from the window's event loop.
//
// Typed values wait their turn behind each other (a user who types into the next cell while the
// last one is written loses nothing); they move no row, so the row numbers they carry stay right.
// The commands that change the table are off while anything is written, and typing is off while a
// change that may move rows (deleted rows, an append, a save as) waits or runs.
#include "comload/core/tablecommands.h"
#include "comload/forms/measurementmodel.h"
#include "comload/forms/tform1.h"
#include "platform/ui/dialogs.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <algorithm>

namespace comload {

using platform::dbf::Status;
using platform::dbf::Table;

void TForm1::changeTable(TableChange change) {
    changes_.push_back(std::move(change));
    startNextChange();
    showWriting();
}

void TForm1::startNextChange() {
    if (writer_->running() || changes_.empty())
        return;
    auto change = std::make_shared<TableChange>(std::move(changes_.front()));
    changes_.pop_front();
    startWrite(Dbf1.path(), change->typed, [this, change] {
        const Status status = change->write(Dbf1);
        return [this, change, status] { changeWritten(*change, status); };
    });
}

void TForm1::startWrite(const QString& fileName, bool typed, BackgroundWrite::Job job) {
    writingFile_ = fileName;
    typedRunning_ = typed;
    // The outcome's own boxes come after the status bar and the pointer have gone back.
    jobRunning_ = writer_->start([this, job = std::move(job)] {
        std::function<void()> outcome = job();
        return std::function<void()>([this, outcome = std::move(outcome)] {
            jobRunning_ = false;
            showWriting();
            outcome();
        });
    });
    showWriting();
}

void TForm1::changeWritten(TableChange& change, const Status& status) {
    if (status.kind == Status::Kind::Replaced) {
        // What waits behind it would find the same file gone: it goes with it.
        std::vector<TableChange> unwritten;
        unwritten.push_back(std::move(change));
        for (TableChange& waiting : changes_)
            unwritten.push_back(std::move(waiting));
        changes_.clear();
        offerSaveAs(std::move(unwritten));
        return;
    }
    change.done(status);
}

void TForm1::writeEnded() {
    startNextChange();
    showWriting();
    // A table saved as another file has another name; one whose change could be neither written
    // nor undone has turned read-only.
    if (Dbf1.isOpen())
        showTableCaption(Dbf1.path());
    if (!writing() && !whenWritten_.empty())
        QMetaObject::invokeMethod(this, &TForm1::runWhenWritten, Qt::QueuedConnection);
}

void TForm1::whenWritten(std::function<void()> step) {
    if (!writing()) {
        step();
        return;
    }
    whenWritten_.push_back(std::move(step));
}

void TForm1::runWhenWritten() {
    if (writing())
        return;
    for (const std::function<void()>& step : std::exchange(whenWritten_, {}))
        step();
}

void TForm1::finishWrites() {
    while (!writer_->handlingOutcome()) {
        if (writer_->running())
            writer_->wait();
        else if (!changes_.empty())
            startNextChange();
        else
            break;
    }
}

bool TForm1::typingAllowed() const {
    return (!jobRunning_ || typedRunning_) &&
           std::all_of(changes_.begin(), changes_.end(),
                       [](const TableChange& change) { return change.typed; });
}

// The status bar says which file is written and the pointer shows that the program works; the
// commands follow writing().
void TForm1::showWriting() {
    if (jobRunning_ || !changes_.empty()) {
        WriteState->setText(QStringLiteral("Подождите, идет запись в файл %1 ...")
                                .arg(QFileInfo(writingFile_).fileName()));
        WriteState->show();
        setCursor(Qt::BusyCursor);
    } else {
        WriteState->hide();
        WriteState->clear();
        unsetCursor();
    }
    enableTableCommands(Dbf1.isOpen());
}

void TForm1::writeTypedValue(MeasurementModel* model, std::int64_t row, int field,
                             const platform::dbf::Value& value, const QString& title) {
    TableChange change;
    change.typed = true;
    change.write = [row, field, value](Table& table) { return table.setValue(row, field, value); };
    change.done = [this, model, row, field, title](const Status& status) {
        model->written(row, field);
        showWriteFailure(status, title);
    };
    changeTable(std::move(change));
}

void TForm1::showWriteFailure(const Status& status, const QString& column) {
    if (status.ok() || status.kind == Status::Kind::Replaced)
        return;
    platform::ui::fail(this,
                       status.kind == Status::Kind::Invalid && !column.isEmpty()
                           ? valueRefusal(column, status.text)
                           : status.text,
                       kErrorCaption);
}

// The table in memory is as it was: saved as another file, it takes the changes there.
void TForm1::offerSaveAs(std::vector<TableChange> unwritten) {
    const auto giveUp = [&unwritten] {
        for (TableChange& change : unwritten)
            change.done(Status::fail(Status::Kind::Replaced, {}));
    };
    platform::ui::Message question;
    question.text =
        QStringLiteral("Файл %1 заменен другим файлом или удален другой программой. Изменение не "
                       "записано: программа записывает таблицу только в тот файл, который "
                       "открыла. Данные в окне остались прежними.\n\nСохранить таблицу вместе с "
                       "изменением в другой файл («Сохранить как…»)?")
            .arg(QDir::toNativeSeparators(Dbf1.path()));
    question.caption = kErrorCaption;
    question.icon = platform::ui::Icon::Warning;
    question.buttons = platform::ui::Button::Yes | platform::ui::Button::No;
    question.defaultButton = platform::ui::Button::Yes;
    if (platform::ui::dialogs().message(this, question) != platform::ui::Button::Yes) {
        giveUp();
        return;
    }
    platform::ui::FileRequest request;
    request.title = QStringLiteral("Сохранить как…");
    request.filter = QStringLiteral("Базы данных|*.db");
    request.defaultExtension = QStringLiteral("db");
    request.fileName = defaultDir_;
    QString fileName;
    std::optional<platform::files::Place> place;
    while (!place) {
        const std::optional<QString> chosen = platform::ui::saveFileName(this, request);
        if (!chosen || chosen->isEmpty()) {
            giveUp();
            return;
        }
        fileName = *chosen;
        place = newTablePlace(fileName); // a refused name or "Нет": the dialog again
    }
    const std::size_t count = unwritten.size();
    TableChange saving;
    saving.write = [fileName, where = *place](Table& table) {
        return table.saveAs(fileName, where);
    };
    // Saved, the copy is the window's table and the changes follow; else the user is told why and
    // asked again.
    saving.done = [this, count](const Status& saved) {
        if (saved)
            return;
        platform::ui::fail(this, saved.text, kErrorCaption);
        std::vector<TableChange> again;
        for (std::size_t i = 0; i < count && !changes_.empty(); ++i) {
            again.push_back(std::move(changes_.front()));
            changes_.pop_front();
        }
        offerSaveAs(std::move(again));
    };
    for (auto change = unwritten.rbegin(); change != unwritten.rend(); ++change)
        changes_.push_front(std::move(*change));
    changes_.push_front(std::move(saving));
}

} // namespace comload
