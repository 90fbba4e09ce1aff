// The start-up every program shares: the command line, Qt's Russian texts and the timed splash.

#include "platform/app/aboutbox.h"
#include "platform/app/application.h"
#include "platform/app/commandline.h"
#include "platform/app/splashwindow.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using platform::app::CommandLine;
using platform::app::CommandLineParser;

// The name and version give the "prog 1.2.3" version text and the "prog" in the usage lines
// checked below.
const platform::app::ProgramInfo kProgram{QStringLiteral("prog"), QStringLiteral("ЗОРБЕЛ"),
                                          QStringLiteral("1.2.3")};

// Adds the fields the declared arguments fill; error, help, version, usage and answered() come
// from CommandLine.
struct Line : CommandLine {
    QString file, out;
    bool append = false;
};

// Declares an optional FILE, an --out option whose value is named OUT, and an --append flag, each
// bound to a field of line; parse then fills line, its faults included.
Line parse(const QStringList& args) {
    Line line;
    CommandLineParser parser(kProgram);
    parser.addFile(QStringLiteral("FILE"), QStringLiteral("the file"), &line.file);
    parser.addOption(QStringLiteral("out"), QStringLiteral("OUT"), QStringLiteral("written"),
                     &line.out);
    parser.addFlag(QStringLiteral("append"), QStringLiteral("added"), &line.append);
    parser.parse(args, line);
    return line;
}

// Each row gives the arguments, the fields expected from them and the usage fault; an empty fault
// string means none.
TEST(AppCommandLine, DeclaredFileAndOptionsHelpVersionAndFaults) {
    const char* const outTwice = "--out: параметр задан больше одного раза";
    const char* const appendTwice = "--append: параметр задан больше одного раза";
    const char* const flagValue = "--append: этот параметр задается без значения";
    const struct {
        QStringList args;
        QString file, out;
        bool append, help, version;
        const char* error; // the usage fault, or none
    } cases[] = {
        {{}, "", "", false, false, false, ""},
        {{"a.bin"}, "a.bin", "", false, false, false, ""},
        {{"a.bin", "--out", "o.txt"}, "a.bin", "o.txt", false, false, false, ""},
        {{"--out=o.txt", "a.bin"}, "a.bin", "o.txt", false, false, false, ""},
        {{"--", "-a.bin"}, "-a.bin", "", false, false, false, ""}, // a file named like an option
        {{"a.bin", "--append"}, "a.bin", "", true, false, false, ""},
        {{"--append", "a.bin"}, "a.bin", "", true, false, false, ""}, // a flag takes no value
        {{"-h"}, "", "", false, true, false, ""},
        {{"a.bin", "--help"}, "a.bin", "", false, true, false, ""},
        {{"--version"}, "", "", false, false, true, ""},
        {{"--bogus"}, "", "", false, false, false, "неизвестный параметр: --bogus"},
        {{"-x"}, "", "", false, false, false, "неизвестный параметр: -x"},
        {{"a.bin", "b.bin"}, "", "", false, false, false, "лишний аргумент: b.bin"},
        {{"a.bin", "--out"}, "", "", false, false, false, "--out: не указано значение"},
        {{"a.bin", "--out="}, "", "", false, false, false, "--out: не указано OUT"},
        {{"--out", "o", "--out", "p"}, "", "", false, false, false, outTwice},
        {{"--out=o", "--out", "o"}, "", "", false, false, false, outTwice},
        {{"--append", "--append"}, "", "", false, false, false, appendTwice},
        {{"--append=yes"}, "", "", false, false, false, flagValue},
    };
    // "--out" with nothing after it reports "не указано значение", while "--out=" names the value,
    // "не указано OUT"; a repeat is a fault whether it is spelled "--out=o" or "--out o".
    for (const auto& c : cases) {
        const Line line = parse(c.args);
        const std::string args = c.args.join(' ').toStdString();
        const bool fault = *c.error != 0;
        EXPECT_EQ(line.error, QString::fromUtf8(c.error)) << args;
        // answered() is true exactly when help, version or a fault means the program should go no
        // further.
        EXPECT_EQ(line.answered(), c.help || c.version || fault) << args;
        // After a fault the parsed fields are not compared.
        if (fault)
            continue;
        EXPECT_EQ(line.file, c.file) << args;
        EXPECT_EQ(line.out, c.out) << args;
        EXPECT_EQ(line.append, c.append) << args;
        EXPECT_EQ(line.help, c.help) << args;
        EXPECT_EQ(line.version, c.version) << args;
    }
}

// The usage begins with the two synopsis lines, the second one listing only --help and --version.
TEST(AppCommandLine, UsageNamesTheFormsArgumentsAndOptions) {
    Line line = parse({});
    EXPECT_EQ(line.versionText, "prog 1.2.3");
    EXPECT_TRUE(line.usage.startsWith("Использование: prog [FILE] [--out OUT] [--append]\n"
                                      "               prog --help | --version\n"))
        << line.usage.toStdString();
    for (const char* part : {"  FILE  the file\n", "--out OUT   written\n", "--append    added\n",
                             "-h, --help", "--version "})
        EXPECT_TRUE(line.usage.contains(QString::fromUtf8(part))) << part;
    // A fault the program finds keeps the first reason and makes the line answered.
    line.fail("first");
    // The second reason is dropped because the first is kept.
    line.fail("second");
    EXPECT_EQ(line.error, "first");
    EXPECT_TRUE(line.answered());
}

// Standard buttons and dialogs speak Russian once Qt's own texts are installed.
TEST(AppTranslations, StandardButtonsAndDialogsInRussian) {
    // Without a translator the button is English, so the Russian texts below can only come from
    // the installed translator.
    QDialogButtonBox english(QDialogButtonBox::Cancel);
    ASSERT_EQ(english.button(QDialogButtonBox::Cancel)->text(), "Cancel");
    QTranslator translator;
    ASSERT_TRUE(platform::app::InstallQtTranslations(translator))
        << "Qt's Russian translations are missing (Debian: qt6-translations-l10n)";
    const struct {
        QDialogButtonBox::StandardButton button;
        const char* text;
    } buttons[] = {{QDialogButtonBox::Yes, "&Да"},
                   {QDialogButtonBox::No, "&Нет"},
                   {QDialogButtonBox::Cancel, "Отмена"}};
    for (const auto& b : buttons) {
        QDialogButtonBox box(b.button);
        EXPECT_EQ(box.button(b.button)->text(), QString::fromUtf8(b.text));
    }
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Save As"), "Сохранить как");
    EXPECT_EQ(QCoreApplication::translate("QPrintDialog", "Print"), "Печать");
    // Removed so that later tests see the untranslated texts again.
    QCoreApplication::removeTranslator(&translator);
}

TEST(AppSplash, CentredAndModalUntilItsTimerFiresEscapeDoesNotCloseIt) {
    QPixmap picture(40, 20);
    picture.fill(Qt::blue);
    // The 40×20 picture is shown in an 80×30 window; the image label takes the whole window, as
    // the next checks show.
    platform::app::SplashWindow splash(picture, QSize(80, 30), 20);
    EXPECT_TRUE(splash.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(splash.Image1->geometry(), QRect(0, 0, 80, 30));
    EXPECT_FALSE(splash.Timer1->isActive()); // enabled when shown
    QPoint centre;
    // The zero-delay timer fires inside exec's event loop, after the window is shown and centred;
    // reject() is what Escape calls.
    QTimer::singleShot(0, &splash, [&] {
        centre = splash.geometry().center();
        splash.reject();
    });
    // exec still returns 1, so the reject did not end the splash as a rejected dialog.
    EXPECT_EQ(splash.exec(), 1);
    EXPECT_FALSE(splash.Timer1->isActive());
    const QPoint screenCentre = splash.screen()->availableGeometry().center();
    // Two pixels of Manhattan distance allow for integer rounding when the window is centred.
    EXPECT_LE((centre - screenCentre).manhattanLength(), 2);
}

// A box with a button closes by it; one without has none.
TEST(AppAbout, ButtonClosesTheBox) {
    // Three texts give a box without a button; a fourth text, "Ок", adds one.
    platform::app::AboutBox plain({"ЗОРБЕЛ", "Версия 1", "purpose"}, QSize(344, 139));
    EXPECT_EQ(plain.Button1, nullptr);
    platform::app::AboutBox box({"ЗОРБЕЛ", "Версия 1", "purpose", "Ок"}, QSize(515, 151));
    ASSERT_NE(box.Button1, nullptr);
    EXPECT_TRUE(box.rect().contains(box.Button1->geometry()));
    // The click runs inside exec's event loop, and the box closes as accepted.
    QTimer::singleShot(0, box.Button1, &QPushButton::click);
    EXPECT_EQ(box.exec(), QDialog::Accepted);
}

} // namespace
