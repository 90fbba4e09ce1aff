#pragma once
// The about box "О программе" every program shows: its name in large letters, a version line and
// what the program is for, in a small fixed window. A program derives its own about window from
// it with its texts and size; the version line comes from the build (ProgramInfo::version).

#include <QDialog>
#include <QSize>
#include <QString>

class QLabel;
class QPushButton;

namespace platform::app {

struct AboutTexts {
    QString name;        // large ("ЗОРБЕЛ")
    QString versionLine; // "Версия: 1.1.0"
    QString purpose;     // one line on what the program does
    QString button = {}; // the caption of a button that closes the box ("Ок"); empty: none
};

class AboutBox : public QDialog {
    Q_OBJECT
public:
    static constexpr int kNamePixels = 27; // the name's letters

    // size: the client area. A tool window with the caption "О программе".
    AboutBox(const AboutTexts& texts, QSize size, QWidget* parent = nullptr);
    ~AboutBox() override;

    QLabel* Label1 = nullptr;       // the name
    QLabel* Label2 = nullptr;       // the version line
    QLabel* Label3 = nullptr;       // the purpose
    QPushButton* Button1 = nullptr; // closes the box; only with a button caption
};

} // namespace platform::app
