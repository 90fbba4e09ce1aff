/*
 * Implements the replaceable dialog service. A process-wide pointer set by install chooses between
 * a test's service and a DesktopDialogs built on first use; the shorthands and saveFileName reach
 * it through dialogs(). DesktopDialogs maps each call onto a Qt dialog, converts the programs'
 * '|'-separated filters with toQtFilter, and settles a saved name's extension and filter with
 * saveChoice. It remembers the folder of the last accepted file dialog for requests that name no
 * place. The title has its own static and falls back to Qt's application name.
 */
#include "platform/ui/dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QUrl>
#include <algorithm>
#include <utility>
#include <vector>

namespace platform::ui {

QString toQtFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList qtFilters;
    // Reads description and pattern pairs, dropping a trailing description that has no pattern.
    // "Texts|*.txt;*.log" gives "Texts (*.txt *.log)", while a description that already holds '('
    // is kept as written.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i];
        const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        qtFilters.append(description.contains(QLatin1Char('('))
                             ? description
                             : description + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return qtFilters.join(QStringLiteral(";;"));
}

namespace {

// The extensions each filter names, in order: "*.b;*.c" gives {"b", "c"}; a filter of any file
// ("*.*", "*") gives {"*"}.
std::vector<QStringList> filterExtensions(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    std::vector<QStringList> filters;
    // Walks only the pattern halves, so entry k belongs to filter k+1. A filter with no "*", "*.*"
    // or "*.x" pattern still gets an empty list, keeping that alignment.
    for (qsizetype i = 1; i < parts.size(); i += 2) {
        QStringList extensions;
        for (const QString& pattern : parts[i].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString trimmed = pattern.trimmed();
            if (trimmed == QLatin1String("*") || trimmed == QLatin1String("*.*"))
                extensions.append(QStringLiteral("*"));
            else if (trimmed.startsWith(QLatin1String("*.")))
                extensions.append(trimmed.mid(2));
        }
        filters.push_back(extensions);
    }
    return filters;
}

// anyFile lets a "*" entry match every suffix; without it, only a literal extension counts,
// compared case-insensitively.
bool namesExtension(const QStringList& extensions, const QString& suffix, bool anyFile) {
    return std::any_of(extensions.begin(), extensions.end(), [&](const QString& extension) {
        return (anyFile && extension == QLatin1String("*")) ||
               suffix.compare(extension, Qt::CaseInsensitive) == 0;
    });
}

} // namespace

SaveChoice saveChoice(const FileRequest& request, const QString& typed, int filterIndex) {
    const std::vector<QStringList> filters = filterExtensions(request.filter);
    const auto valid = [&](int index) {
        return index >= 1 && index <= static_cast<int>(filters.size());
    };
    // Takes the dialog's filter if it names one of the filters, else the request's, else 1. With
    // no filters at all this is 1, and own below avoids indexing the empty list.
    const int chosen = valid(filterIndex)           ? filterIndex
                       : valid(request.filterIndex) ? request.filterIndex
                                                    : 1;
    if (typed.isEmpty())
        return {typed, chosen};
    // A dialog without filters shows any file.
    const QStringList own =
        filters.empty() ? QStringList{QStringLiteral("*")} : filters[std::size_t(chosen - 1)];
    const QString suffix = QFileInfo(typed).suffix();
    if (!suffix.isEmpty()) {
        if (namesExtension(own, suffix, true))
            return {typed, chosen};
        // Searches every filter for the typed extension, ignoring "*" entries: with
        // "Excel|*.xlsx|CSV|*.csv" and filter 1 chosen, "отчет.csv" comes back unchanged with
        // filter 2.
        for (std::size_t i = 0; i < filters.size(); ++i) {
            if (namesExtension(filters[i], suffix, false))
                return {typed, static_cast<int>(i) + 1};
        }
    }
    // Appends the first real extension of the chosen filter. Under a filter of only "*", the
    // default extension goes onto a name without a suffix, and a name whose suffix matched nothing
    // stays as typed.
    const auto concrete = std::find_if(own.begin(), own.end(),
                                       [](const QString& e) { return e != QLatin1String("*"); });
    QString extension = concrete != own.end() ? *concrete : QString();
    if (extension.isEmpty() && suffix.isEmpty())
        extension = request.defaultExtension;
    if (extension.isEmpty())
        return {typed, chosen};
    return {typed + QLatin1Char('.') + extension, chosen};
}

namespace {

QMessageBox::Icon toQtIcon(Icon icon) {
    switch (icon) {
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Error:
        return QMessageBox::Critical;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

class DesktopDialogs final : public Dialogs {
public:
    Button message(QWidget* parent, const Message& m) override {
        // An empty caption takes the application title, and the box starts without buttons so only
        // the requested ones appear.
        QMessageBox box(toQtIcon(m.icon), m.caption.isEmpty() ? applicationTitle() : m.caption,
                        m.text, QMessageBox::NoButton, parent);
        struct Pair {
            Button ours;
            QMessageBox::StandardButton qt;
        };
        static constexpr Pair kPairs[] = {{Button::Ok, QMessageBox::Ok},
                                          {Button::Yes, QMessageBox::Yes},
                                          {Button::No, QMessageBox::No},
                                          {Button::Cancel, QMessageBox::Cancel}};
        for (const Pair& p : kPairs) {
            if (m.buttons & static_cast<int>(p.ours))
                box.addButton(p.qt);
            if (m.defaultButton == p.ours)
                box.setDefaultButton(p.qt);
        }
        const int answer = box.exec();
        for (const Pair& p : kPairs) {
            if (answer == p.qt)
                return p.ours;
        }
        // An answer matching none of the four pairs counts as Cancel when Cancel was offered, else
        // No, else Ok.
        return (m.buttons & static_cast<int>(Button::Cancel)) ? Button::Cancel
               : (m.buttons & static_cast<int>(Button::No))   ? Button::No
                                                              : Button::Ok;
    }

    std::optional<QString> openFile(QWidget* parent, const FileRequest& r) override {
        QFileDialog dialog(parent, r.title, startingPlace(r), toQtFilter(r.filter));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(r.existingOnly ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        dialog.setDefaultSuffix(r.defaultExtension);
        // run answers 0 on cancel or an empty selection, otherwise a filter index of at least 1.
        if (run(dialog, r) < 1)
            return std::nullopt;
        return dialog.selectedFiles().constFirst();
    }

    // The name's extension follows the filter chosen (saveChoice), not a fixed default suffix.
    std::optional<SaveChoice> saveFile(QWidget* parent, const FileRequest& r) override {
        QFileDialog dialog(parent, r.title, startingPlace(r), toQtFilter(r.filter));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // The programs ask their own overwrite question.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        const int filterIndex = run(dialog, r);
        if (filterIndex < 1)
            return std::nullopt;
        // The first selected name goes through saveChoice with the filter actually confirmed, and
        // the typed extension may switch that filter.
        return saveChoice(r, dialog.selectedFiles().constFirst(), filterIndex);
    }

    bool defaultPrinter(QPrinter& printer) override {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull())
            return false;
        printer.setPrinterName(info.printerName());
        return true;
    }

    bool openDocument(const QString& path) override {
        // The path is made absolute against the current folder first, so a relative name still
        // gives a valid file URL.
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    }

    bool printerSetup(QWidget* parent, QPrinter& printer) override {
        QPrintDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    }

    bool printPreview(QWidget* parent, QPrinter& printer,
                      const std::function<bool(QPrinter&)>& paint) override {
        QPrintPreviewDialog dialog(&printer, parent);
        bool painted = true;
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested,
                         [&](QPrinter* target) { painted = paint(*target) && painted; });
        dialog.exec();
        return painted;
    }

    std::optional<QColor> chooseColour(QWidget* parent, const QColor& initial) override {
        // An invalid initial colour starts the dialog at white.
        QColorDialog dialog(initial.isValid() ? initial : QColor(Qt::white), parent);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.selectedColor();
    }

private:
    // A request that names no file or folder opens where the last file of this run was opened or
    // saved (the current folder at first).
    QString startingPlace(const FileRequest& r) const {
        return r.fileName.isEmpty() ? lastFolder_ : r.fileName;
    }

    // Shows the dialog with the request's filter chosen; the filter the user confirmed (counted
    // from 1), 0 when cancelled.
    int run(QFileDialog& dialog, const FileRequest& r) {
        const QStringList filters = dialog.nameFilters();
        // The dialog's filters are toQtFilter's list, so the request's 1-based index selects the
        // matching entry; an index out of range leaves the dialog's own selection.
        if (r.filterIndex >= 1 && r.filterIndex <= filters.size())
            dialog.selectNameFilter(filters[r.filterIndex - 1]);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return 0;
        // Only an accepted dialog moves lastFolder_, to the folder of the first selected file.
        lastFolder_ = QFileInfo(dialog.selectedFiles().constFirst()).absolutePath();
        // A selected filter not found in the list (indexOf gives -1) is reported as 1.
        return std::max(1, static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1);
    }

    QString lastFolder_;
};

Dialogs*& current() {
    // A function-local static, so the pointer exists before any caller uses it; nullptr means the
    // desktop service.
    static Dialogs* installed = nullptr;
    return installed;
}

Dialogs& desktop() {
    // Built on the first call that finds no installed service and kept for the rest of the
    // process, along with its remembered folder.
    static DesktopDialogs instance;
    return instance;
}

} // namespace

namespace {
QString& title() {
    static QString text;
    return text;
}
} // namespace

void setApplicationTitle(const QString& text) {
    title() = text;
}
QString applicationTitle() {
    return title().isEmpty() ? QApplication::applicationName() : title();
}

Dialogs& dialogs() {
    Dialogs* installed = current();
    return installed ? *installed : desktop();
}

Dialogs* install(Dialogs* replacement) {
    // Returning the previous service lets a test put it back when it is done.
    return std::exchange(current(), replacement);
}

static Button show(QWidget* parent, const QString& text, const QString& caption, Icon icon,
                   Buttons buttons) {
    // The message carries no default button, so the toolkit picks one.
    return dialogs().message(parent, Message{text, caption, icon, buttons});
}

Button showMessage(QWidget* parent, const QString& text, const QString& caption) {
    return show(parent, text, caption, Icon::None, static_cast<int>(Button::Ok));
}
Button inform(QWidget* parent, const QString& text, const QString& caption) {
    return show(parent, text, caption, Icon::Information, static_cast<int>(Button::Ok));
}
Button warn(QWidget* parent, const QString& text, const QString& caption) {
    return show(parent, text, caption, Icon::Warning, static_cast<int>(Button::Ok));
}
Button fail(QWidget* parent, const QString& text, const QString& caption) {
    return show(parent, text, caption, Icon::Error, static_cast<int>(Button::Ok));
}
bool confirm(QWidget* parent, const QString& text, const QString& caption) {
    // Anything but Yes, including an unmapped answer that message turns into No, reads as not
    // confirmed.
    return show(parent, text, caption, Icon::Question, Button::Yes | Button::No) == Button::Yes;
}

std::optional<QString> saveFileName(QWidget* parent, const FileRequest& request) {
    const std::optional<SaveChoice> chosen = dialogs().saveFile(parent, request);
    if (!chosen)
        return std::nullopt;
    // The filter index that saveChoice settled on is dropped; only the path is returned.
    return chosen->path;
}

} // namespace platform::ui
