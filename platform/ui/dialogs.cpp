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
#include <QUrl>
#include <utility>

namespace platform::ui {

QString toQtFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList qtFilters;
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
        }
        const int answer = box.exec();
        for (const Pair& p : kPairs) {
            if (answer == p.qt)
                return p.ours;
        }
        return (m.buttons & static_cast<int>(Button::Cancel)) ? Button::Cancel
               : (m.buttons & static_cast<int>(Button::No))   ? Button::No
                                                              : Button::Ok;
    }

    std::optional<QString> openFile(QWidget* parent, const FileRequest& r) override {
        return run(parent, r, QFileDialog::AcceptOpen);
    }
    std::optional<QString> saveFile(QWidget* parent, const FileRequest& r) override {
        return run(parent, r, QFileDialog::AcceptSave);
    }

    bool openDocument(const QString& path) override {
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
        QColorDialog dialog(initial.isValid() ? initial : QColor(Qt::white), parent);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.selectedColor();
    }

private:
    static std::optional<QString> run(QWidget* parent, const FileRequest& r,
                                      QFileDialog::AcceptMode mode) {
        QFileDialog dialog(parent, r.title, r.fileName, toQtFilter(r.filter));
        dialog.setAcceptMode(mode);
        dialog.setFileMode(mode == QFileDialog::AcceptOpen && r.existingOnly
                               ? QFileDialog::ExistingFile
                               : QFileDialog::AnyFile);
        // The programs ask their own overwrite question.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        dialog.setDefaultSuffix(r.defaultExtension);
        const QStringList filters = dialog.nameFilters();
        if (r.filterIndex >= 1 && r.filterIndex <= filters.size())
            dialog.selectNameFilter(filters[r.filterIndex - 1]);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().constFirst();
    }
};

Dialogs*& current() {
    static Dialogs* installed = nullptr;
    return installed;
}

Dialogs& desktop() {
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
    return std::exchange(current(), replacement);
}

static Button show(QWidget* parent, const QString& text, const QString& caption, Icon icon,
                   Buttons buttons) {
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
    return show(parent, text, caption, Icon::Question, Button::Yes | Button::No) == Button::Yes;
}

} // namespace platform::ui
