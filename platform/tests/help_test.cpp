/*
 * Tests the help subsystem: Guide reads a guide compiled in as resources and checks its links,
 * HelpWindow shows it with a contents tree, history and find, and ShowGuide and OpenHelp decide
 * which window or program shows the help. The helpers below build qrc URLs and turn browser state
 * into std::string, so a failed comparison prints readable URLs and texts. The window tests show
 * real widgets, so they need a QApplication. ScriptedDialogs records which documents the desktop
 * was asked to open and which messages were shown, and can be told to make the desktop fail.
 */
#include "platform/help/guide.h"
#include "platform/help/helpwindow.h"
#include "platform/testing/scripteddialogs.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace platform::help;

namespace {

// The guides of data/help, compiled into this binary under :/help/.
const QString kWhole = QStringLiteral("fixture");
// The broken guide is expected to hold exactly five faults, and the whole guide none; the link
// tests below depend on both.
const QString kBroken = QStringLiteral("broken");

// The name may carry an anchor: page("fixture", "page.html#second") gives
// qrc:/help/fixture/page.html#second, and QUrl parses "#second" as the fragment.
QUrl page(const QString& guide, const QString& name) {
    return QUrl(QStringLiteral("qrc:/help/%1/%2").arg(guide, name));
}

// The page the browser shows, as text for readable failures.
std::string shown(const QTextBrowser& browser) {
    return browser.source().toString().toStdString();
}

// Goes through the same QUrl round trip as shown(), so both sides of a comparison are formatted
// alike.
std::string url(const QString& guide, const QString& name) {
    return page(guide, name).toString().toStdString();
}

// Clicks the link whose text is `text` in the page shown, as a user does.
void clickLink(QTextBrowser& browser, const QString& text) {
    // find searches from the start of the document, so the first occurrence of the text is
    // clicked. A failed ASSERT here returns from this helper only, not from the calling test.
    QTextCursor link = browser.document()->find(text);
    ASSERT_FALSE(link.isNull()) << text.toStdString();
    // Moves the cursor one character into the match, so the point clicked lies over the link's
    // text rather than on its starting edge. cursorRect is in viewport coordinates, which is where
    // the click is sent.
    link.setPosition(link.selectionStart() + 1);
    const QPoint at = browser.cursorRect(link).center();
    QTest::mouseClick(browser.viewport(), Qt::LeftButton, {}, at);
}

// The text that the last successful find() selected, in the case that the page uses.
QString selected(const QTextBrowser& browser) {
    return browser.textCursor().selectedText();
}

} // namespace

// The contents list the index first, with no sections, then each page that the index links to. A
// section's URL is its page's URL with the anchor added. A guide name with no resources reports
// that it does not exist.
TEST(Guide, ContentsAreTheIndexAndThePagesItLinksWithTheirSections) {
    const std::vector<GuidePage> pages = Guide(kWhole).pages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].title, "Справка примера");
    EXPECT_EQ(pages[0].url, page(kWhole, "index.html"));
    EXPECT_TRUE(pages[0].sections.empty());
    EXPECT_EQ(pages[1].title, "Страница");
    ASSERT_EQ(pages[1].sections.size(), 2u);
    EXPECT_EQ(pages[1].sections[0].title, "Первый раздел");
    EXPECT_EQ(pages[1].sections[1].url, page(kWhole, "page.html#second"));
    EXPECT_FALSE(Guide(QStringLiteral("absent")).exists());
}

// Each fault reads "resource path: kind target". The kinds are a missing page, a missing anchor,
// an external link, a missing picture and a page not reached from the contents. Containment checks
// do not depend on order, and the size check then rules out any extra fault.
TEST(Guide, BrokenLinksNamesEveryFaultAndNothingOfAWholeGuide) {
    EXPECT_EQ(Guide(kWhole).brokenLinks(), QStringList());
    const QStringList faults = Guide(kBroken).brokenLinks();
    for (const char* expected : {"/help/broken/index.html: link missing.html",
                                 "/help/broken/index.html: anchor page.html#nowhere",
                                 "/help/broken/index.html: link http://example.org/",
                                 "/help/broken/index.html: picture pictures/missing.png",
                                 "/help/broken/orphan.html: not reached from the contents"})
        EXPECT_TRUE(faults.contains(QString::fromUtf8(expected)))
            << expected << "\n"
            << faults.join('\n').toStdString();
    EXPECT_EQ(faults.size(), 5);
}

// A new window opens on the index, takes its title from the page shown, has one top-level item per
// contents entry and has no history to go back to.
TEST(HelpWindow, ContentsLinksBackAndForward) {
    HelpWindow window{Guide(kWhole)};
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTextBrowser& browser = *window.browser();
    EXPECT_EQ(shown(browser), url(kWhole, "index.html"));
    EXPECT_EQ(window.windowTitle(), "Справка примера");
    EXPECT_EQ(window.contents()->topLevelItemCount(), 2);
    EXPECT_FALSE(window.backAction()->isEnabled());

    // A section of the contents shows its page and follows it in the tree.
    QTreeWidgetItem* second = window.contents()->topLevelItem(1)->child(1);
    // Emitting the signal directly activates the item with no mouse or keyboard input. The window
    // must follow the section with the browser, the tree's current item and the title.
    emit window.contents()->itemActivated(second, 0);
    EXPECT_EQ(shown(browser), url(kWhole, "page.html#second"));
    EXPECT_EQ(window.contents()->currentItem(), second);
    EXPECT_EQ(window.windowTitle(), "Страница");

    // A link of the page clicked, then back twice and forward once.
    clickLink(browser, QStringLiteral("Содержание"));
    EXPECT_EQ(shown(browser), url(kWhole, "index.html"));
    ASSERT_TRUE(window.backAction()->isEnabled());
    window.backAction()->trigger();
    EXPECT_EQ(shown(browser), url(kWhole, "page.html#second"));
    window.backAction()->trigger();
    EXPECT_EQ(shown(browser), url(kWhole, "index.html"));
    EXPECT_FALSE(window.backAction()->isEnabled());
    ASSERT_TRUE(window.forwardAction()->isEnabled());
    window.forwardAction()->trigger();
    EXPECT_EQ(shown(browser), url(kWhole, "page.html#second"));
}

// find takes an optional backward flag and returns whether it found anything. The page holds the
// word in lower case and then in upper case, so each step checks which of the two is selected. The
// window is never shown, because find works on the document alone.
TEST(HelpWindow, FindGoesRoundThePageIgnoringCaseAndMarksWhatIsNotThere) {
    HelpWindow window{Guide(kWhole)};
    window.showPage(page(kWhole, "page.html"));
    QTextBrowser& browser = *window.browser();
    ASSERT_TRUE(window.find(QStringLiteral("бетон")));
    EXPECT_EQ(selected(browser), "бетон");
    // The first match's position, used to tell whether a later find wrapped round to the same
    // match.
    const int first = browser.textCursor().position();
    ASSERT_TRUE(window.find(QStringLiteral("бетон")));
    EXPECT_EQ(selected(browser), "БЕТОН");
    EXPECT_GT(browser.textCursor().position(), first);
    ASSERT_TRUE(window.find(QStringLiteral("бетон"))); // round the end to the first again
    EXPECT_EQ(browser.textCursor().position(), first);
    // Going backwards from the first match wraps past the start of the page to the last one, the
    // upper-case word.
    ASSERT_TRUE(window.find(QStringLiteral("бетон"), true)); // backwards round the start
    EXPECT_EQ(selected(browser), "БЕТОН");
    EXPECT_TRUE(window.findBox()->styleSheet().isEmpty());

    // A miss sets a style sheet on the find box, and editing the box removes it again.
    EXPECT_FALSE(window.find(QStringLiteral("кирпич")));
    EXPECT_FALSE(window.findBox()->styleSheet().isEmpty());
    window.findBox()->setText(QStringLiteral("раздел")); // typing clears the mark
    EXPECT_TRUE(window.findBox()->styleSheet().isEmpty());
}

// ShowGuide keeps one window per guide: asking again returns the same pointer, even after that
// window has been closed.
TEST(HelpWindow, OneWindowPerGuideModalOnlyOverAModalWindow) {
    QMainWindow main;
    main.show();
    HelpWindow* shown = ShowGuide(&main, kWhole);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->windowModality(), Qt::NonModal);
    EXPECT_EQ(ShowGuide(&main, kWhole), shown);

    // Asked for from a modal window (a report preview), the help window must not be blocked by it.
    QDialog preview(&main);
    preview.setWindowModality(Qt::ApplicationModal);
    preview.show();
    // Checks that the dialog really is the active modal widget, because the modality expected next
    // depends on it.
    ASSERT_EQ(QApplication::activeModalWidget(), &preview);
    EXPECT_EQ(ShowGuide(&preview, kWhole), shown);
    // Over an application-modal window the help window becomes application-modal itself, so the
    // preview does not block its input.
    EXPECT_EQ(shown->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(shown->isVisible());
    shown->close();
    preview.close();
    // Asked for again from a non-modal window, the same window goes back to non-modal.
    EXPECT_EQ(ShowGuide(&main, kWhole), shown);
    EXPECT_EQ(shown->windowModality(), Qt::NonModal);
}

// OpenHelp shows the guide when the help file is absent, and when the desktop fails to open a file
// that is present. It hands a present file to the desktop only, and shows no message either way.
TEST(HelpWindow, OpenHelpHandsAPresentFileToTheDesktopElseShowsTheGuide) {
    platform::testing::ScriptedDialogs script;
    QTemporaryDir dir;
    const QString helpFile = dir.filePath(QStringLiteral("help.chm"));
    QMainWindow main;

    OpenHelp(&main, helpFile, kWhole); // absent
    EXPECT_TRUE(script.openedDocuments.isEmpty());
    // The guide window is created as a child of the window that asked for it, which is how the
    // test finds it.
    ASSERT_EQ(main.findChildren<HelpWindow*>().size(), 1);
    HelpWindow* guide = main.findChildren<HelpWindow*>().constFirst();
    EXPECT_TRUE(guide->isVisible());
    guide->close();

    // Opening for writing creates an empty file, and the temporary QFile closes it at the end of
    // the statement. Being present is enough, whatever the file holds.
    QFile(helpFile).open(QIODevice::WriteOnly);
    OpenHelp(&main, helpFile, kWhole); // present: the desktop opens it
    EXPECT_EQ(script.openedDocuments, QStringList{helpFile});
    // The guide, closed above, stays hidden when the desktop takes the file.
    EXPECT_FALSE(guide->isVisible());

    script.failOpenDocument(); // present, but no program takes it
    OpenHelp(&main, helpFile, kWhole);
    EXPECT_TRUE(guide->isVisible());
    EXPECT_TRUE(script.messages.empty());
}
