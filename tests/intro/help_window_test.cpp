// The help engine on the program's own help file and on small files written here: topics,
// links between them, the index with its key field, and files that cannot be opened.
#include "platform/help_window.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

#include <functional>

#include "platform/message_seam.h"
#include "support/test_images.h"

namespace {

using oxplatform::HelpWindow;
using oxplatform::MessageRecord;

// The macro is joined to the rest as adjacent string literals, so it has to be a literal itself.
// cleanPath then folds the "/../../" part away by text alone, without asking the disk.
const QString kProgramHelpFile = QDir::cleanPath(OXVIEW_FIXTURES "/../../resources/OXView.hlp");

// Each test gets its own message list, temporary folder and help engine, so no window or message
// carries over from one test to the next.
class HelpWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The message is noted and answered with Ok at once, so nobody has to press a button, and
        // the test can check the wording afterwards.
        oxplatform::setMessageResponder([this](const MessageRecord& m) {
            messages.push_back(m);
            return oxplatform::MessageAnswer::Ok;
        });
    }
    // The responder holds this fixture's `this`, so it is taken away before the fixture is
    // destroyed. Left in place, a later message would be written into a list that no longer
    // exists.
    void TearDown() override { oxplatform::setMessageResponder(nullptr); }
    QString writeHelpFile(const std::string& name, const std::string& html) {
        const std::string path = dir.file(name);
        oxtest::writeFile(path, std::vector<uint8_t>(html.begin(), html.end()));
        return QString::fromStdString(path);
    }
    // The rows are returned in the order the list holds them, so comparing with a QStringList
    // checks the sorting as well as the contents.
    static QStringList listed(const HelpWindow& window) {
        QStringList out;
        for (int i = 0; i < window.indexList()->count(); ++i)
            out << window.indexList()->item(i)->text();
        return out;
    }
    // Plain text has the markup stripped, so a heading can be compared with the start of the
    // result directly.
    static QString shownText(const HelpWindow& window) {
        return window.browser()->document()->toPlainText();
    }

    std::vector<MessageRecord> messages;
    oxtest::TempDir dir;
    // Declared last and so destroyed first, while the folder and the message list are still there.
    oxplatform::HelpEngine help;
};

TEST_F(HelpWindowTest, EachTopicOfTheProgramsHelpFileShowsAlone) {
    // The third column is text that must not appear. For "License" it is the heading of "Orvex",
    // so a window that showed the whole file instead of one topic would fail.
    const struct {
        const char* id;
        const char* heading;
        const char* notShown;
    } cases[] = {
        {"contents", "OXView Help", "may be used, copied"},
        {"Orvex", "More about the Orvex' viewer", "Opening images"},
        {"License", "License", "More about the Orvex' viewer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Opened anew on each pass while the window of the pass before is still up, so switching
        // topics is covered too.
        HelpWindow* window = help.open(kProgramHelpFile);
        ASSERT_NE(window, nullptr);
        window->showTopic(c.id);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->currentTopic(), c.id);
        EXPECT_TRUE(shownText(*window).startsWith(c.heading)) << shownText(*window).toStdString();
        EXPECT_FALSE(shownText(*window).contains(c.notShown));
    }
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(help.window()->windowTitle(), "OXView Help");
}

TEST_F(HelpWindowTest, AskedAgainTheOneWindowComesBack) {
    HelpWindow* first = help.open(kProgramHelpFile);
    ASSERT_NE(first, nullptr);
    first->showTopic("License");
    // Closing must hide the window and not delete it, since `first` is used again on the next line
    // and compared further down.
    first->close();
    EXPECT_FALSE(first->isVisible());

    HelpWindow* second = help.open(kProgramHelpFile);
    EXPECT_EQ(second, first);
    second->showTopic("contents");
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(second->currentTopic(), "contents");
}

TEST_F(HelpWindowTest, AnUnknownTopicShowsTheContentsAndSaysSo) {
    HelpWindow* window = help.open(kProgramHelpFile);
    ASSERT_NE(window, nullptr);
    window->showTopic("orvex");  // topic names keep their letter case
    // The fallback is a real change of topic: currentTopic() gives the topic shown, not the name
    // that was asked for.
    EXPECT_EQ(window->currentTopic(), "contents");
    EXPECT_TRUE(window->isVisible());
    // An ASSERT, as reading messages[0] below needs an entry to be there.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "The help topic \"orvex\" was not found.");
    EXPECT_EQ(messages[0].owner, window);
}

TEST_F(HelpWindowTest, ALinkInATopicLeadsToItsTopic) {
    HelpWindow* window = help.open(kProgramHelpFile);
    ASSERT_NE(window, nullptr);
    window->showTopic("contents");
    QTextBrowser* browser = window->browser();
    // find() returns a cursor with the match selected, or a null cursor when the word is not in
    // the text.
    QTextCursor link = browser->document()->find("License");
    ASSERT_FALSE(link.isNull());
    // Drops the selection and puts the cursor two letters into the word, between "Li" and "cense",
    // so that the click lands inside the link and not on its edge.
    link.setPosition(link.selectionStart() + 2);
    const QPoint at = browser->cursorRect(link).center();
    // cursorRect() gives viewport coordinates, and the text area takes its mouse events through
    // the viewport, so the click goes there and not to the browser itself.
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(window->currentTopic(), "License");
}

// Back walks the topics shown, newest first, from wherever the keyboard is in the window.
TEST_F(HelpWindowTest, BackReturnsToTheTopicsShownBefore) {
    HelpWindow* window = help.open(kProgramHelpFile);
    ASSERT_NE(window, nullptr);
    window->showTopic("contents");
    // Keyboard focus takes effect in the active window, and the steps below move the focus and
    // send keys.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QPushButton* back = window->backButton();
    EXPECT_FALSE(back->isEnabled()) << "nothing was shown before";

    window->showTopic("Orvex");
    window->showTopic("Orvex");  // shown again: no step of its own
    // The key "lic" narrows the index to License whatever the letter case, and Return in the key
    // field then opens it. The topics shown so far are contents, Orvex, License.
    window->showIndex("lic");
    QTest::keyClick(window->keyField(), Qt::Key_Return);  // an index entry
    ASSERT_EQ(window->currentTopic(), "License");
    EXPECT_TRUE(back->isEnabled());

    // The steps run in order and each starts where the one before ended: License back to Orvex,
    // then Orvex back to contents. Had the repeated Orvex counted, the second step would show
    // Orvex again.
    const struct {
        const char* how;
        std::function<void()> press;
        const char* shows;
    } steps[] = {
        {"Alt+Left in the key field",
         [&] { QTest::keyClick(window->keyField(), Qt::Key_Left, Qt::AltModifier); }, "Orvex"},
        {"Alt+Left in the topic text",
         [&] {
             window->browser()->setFocus();
             QTest::keyClick(window->browser(), Qt::Key_Left, Qt::AltModifier);
         },
         "contents"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.how);
        step.press();
        EXPECT_EQ(window->currentTopic(), step.shows);
    }
    EXPECT_FALSE(back->isEnabled()) << "back at the first topic";
    // With nothing left to go back to, the key has to leave the topic alone, and the focus is sent
    // from a third place, the index list.
    QTest::keyClick(window->indexList(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(window->currentTopic(), "contents");

    // A link followed is a step too, and the button goes back like the keys.
    window->showTopic("License");
    // A new topic after going back starts a fresh step: from contents to License to Orvex, so one
    // press of the button gives License.
    window->showTopic("Orvex");
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(window->currentTopic(), "License");
    EXPECT_TRUE(messages.empty());
}

TEST_F(HelpWindowTest, TheBackButtonIsNamedForAScreenReader) {
    HelpWindow* window = help.open(kProgramHelpFile);
    ASSERT_NE(window, nullptr);
    window->showTopic("contents");
    window->showTopic("License");
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(window->backButton());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->role(), QAccessible::Button);
    EXPECT_EQ(button->text(QAccessible::Name), "Back");
    ASSERT_NE(button->actionInterface(), nullptr);
    // A pressed button clicks a moment later, as it shows itself pressed first.
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Waiting keeps the event loop turning, which the delayed click needs; a direct comparison
    // here would come too early.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->currentTopic() == "contents"; }));
}

TEST_F(HelpWindowTest, EscClosesTheWindowWhereverTheKeyboardIs) {
    HelpWindow* window = help.open(kProgramHelpFile);
    ASSERT_NE(window, nullptr);
    QWidget* places[] = {window->keyField(), window->indexList(), window->browser(),
                         window->backButton()};
    for (QWidget* place : places) {
        SCOPED_TRACE(place->objectName().toStdString());
        // Brings the window back on each pass, since Esc has hidden it in the one before.
        window->showTopic("License");
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        place->setFocus();
        QTest::keyClick(place, Qt::Key_Escape);
        EXPECT_FALSE(window->isVisible());
        // The engine still holds the hidden window, so the next open() can hand out the same one.
        EXPECT_EQ(help.window(), window) << "kept, to come back as it was";
    }
}

TEST_F(HelpWindowTest, TheIndexListsEveryKeywordSortedAndNarrowsToAPartialKey) {
    HelpWindow* window = help.open(kProgramHelpFile);
    ASSERT_NE(window, nullptr);

    // An empty key matches every entry, so this gives the whole index.
    window->showIndex("");
    const QStringList all = listed(*window);
    // The count follows the keywords in the program's help file and changes when listed ones are
    // added there or removed.
    EXPECT_EQ(all.size(), 48);
    // Starts at 1 to compare each entry with its neighbour before it. Equal neighbours are
    // allowed.
    for (qsizetype i = 1; i < all.size(); ++i)
        EXPECT_LE(all[i - 1].toLower(), all[i].toLower()) << "sorted, letter case ignored";
    EXPECT_TRUE(all.contains("License"));
    EXPECT_TRUE(all.contains("command line"));
    EXPECT_FALSE(all.contains("keyword")) << "comments are not read";

    window->showIndex("co");
    EXPECT_EQ(listed(*window),
              (QStringList{"colours", "command line", "contents", "copy", "copyright"}));
    EXPECT_EQ(window->keyField()->text(), "co");

    // The key is matched at the start of an entry and without letter case. "command line" and
    // "slides" contain "li" too, but further in, so License alone is left.
    window->showIndex("LI");
    EXPECT_EQ(listed(*window), QStringList{"License"});
    // A key that matches nothing leaves an empty list; it does not fall back to the whole index.
    window->showIndex("xyz");
    EXPECT_TRUE(listed(*window).isEmpty());
}

TEST_F(HelpWindowTest, TypingNarrowsTheIndexAndEnterOrADoubleClickOpensTheTopic) {
    HelpWindow* window = help.open(kProgramHelpFile);
    ASSERT_NE(window, nullptr);
    window->showIndex("");
    window->keyField()->clear();
    QTest::keyClicks(window->keyField(), "cop");
    EXPECT_EQ(listed(*window), (QStringList{"copy", "copyright"}));
    // Leaves "co" in the field, so the list has to widen again from two entries to the five that
    // begin that way.
    QTest::keyClick(window->keyField(), Qt::Key_Backspace);
    EXPECT_EQ(listed(*window).size(), 5);

    QTest::keyClicks(window->keyField(), "pyr");
    QTest::keyClick(window->keyField(), Qt::Key_Return);
    EXPECT_EQ(window->currentTopic(), "License");

    window->showIndex("sli");
    ASSERT_EQ(listed(*window), (QStringList{"slide show", "slides"}));
    QListWidget* list = window->indexList();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Until the list has laid out its rows the rectangle of an item is empty, and its centre would
    // be no place to click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->visualItemRect(list->item(1)).isEmpty(); }));
    const QPoint at = list->visualItemRect(list->item(1)).center();
    // A double-click is a click followed by the double-click event.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(window->currentTopic(), "License") << "one click only selects";
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(window->currentTopic(), "slides");
    EXPECT_TRUE(messages.empty());
}

TEST_F(HelpWindowTest, KeywordsOfSeveralTopicsNameTheirTopics) {
    // The sample covers the awkward cases at once: a topic inside a comment, a section nested in
    // another, blank keywords in "start; ;", and a heading with markup in it. The "&amp;" holds a
    // semicolon of its own, which must not split "colour & light" in two.
    const QString path = writeHelpFile("two.hlp", R"(<html><head><title>Two</title></head><body>
<!-- <section id="ghost" data-index="ghost"> -->
<section id="contents" data-index="Start; colour &amp; light"><h1>Start</h1>
  <section id="inner"><h2>Inner</h2><p>nested</p></section>
  <p>after the inner part</p>
</section>
<div id="second" data-index="start; ;"><h3>Second <i>page</i></h3></div>
</body></html>)");
    HelpWindow* window = help.open(path);
    ASSERT_NE(window, nullptr);
    window->showIndex("");
    // "Start" and "start" count as one keyword with two topics, so each gets its topic's heading
    // in brackets. "colour & light" has one topic and stays bare.
    EXPECT_EQ(listed(*window),
              (QStringList{"colour & light", "Start (Start)", "start (Second page)"}));
    EXPECT_EQ(window->windowTitle(), "Two");

    window->showTopic("contents");
    // The end tag of the nested section must not end the outer one, or the text after it would be
    // lost.
    EXPECT_TRUE(shownText(*window).contains("after the inner part")) << "the whole element";
    EXPECT_FALSE(shownText(*window).contains("Second"));
    // The name occurs only inside a comment, so it is unknown: contents is shown and one message
    // given.
    window->showTopic("ghost");
    EXPECT_EQ(window->currentTopic(), "contents");
    ASSERT_EQ(messages.size(), 1u);

    // Row 2 is "start (Second page)". Enter in the key field opens the row the list has selected,
    // here not the first one. Key_Enter is the keypad's key, apart from Key_Return used elsewhere.
    window->indexList()->setCurrentRow(2);
    QTest::keyClick(window->keyField(), Qt::Key_Enter);
    EXPECT_EQ(window->currentTopic(), "second");
}

TEST_F(HelpWindowTest, AHelpFileThatCannotBeOpenedGivesAMessageAndNoWindow) {
    // Only the path is made; no file is written there.
    const QString missing = QString::fromStdString(dir.file("OXView.hlp"));
    const QString folder = QString::fromStdString(dir.path().string());
    const QString noContents = writeHelpFile("other.hlp", "<section id=\"Orvex\">x</section>");
    const QString empty = writeHelpFile("empty.hlp", "");
    const struct {
        QString path;
        QString reason;
    } cases[] = {
        {missing, "No such file or directory"},
        {folder, "it is a folder"},
        {noContents, "it has no \"contents\" topic"},
        {empty, "it has no \"contents\" topic"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Each pass expects exactly one message, so those of the pass before have to go.
        messages.clear();
        EXPECT_EQ(help.open(c.path), nullptr);
        // No pass opens a file successfully, so the engine must not have made a window even for a
        // moment's use later.
        EXPECT_EQ(help.window(), nullptr);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, "Cannot open the help file " + c.path + ": " + c.reason);
        EXPECT_EQ(messages[0].buttons, oxplatform::MessageButtons::Ok);
    }
}

TEST_F(HelpWindowTest, AFileThatGoesAwayLeavesTheOpenWindowAsItWas) {
    // A topic can be any element with an id, here a plain paragraph.
    const QString path = writeHelpFile("OXView.hlp", "<p id=\"contents\">Here</p>");
    HelpWindow* window = help.open(path);
    ASSERT_NE(window, nullptr);
    window->showTopic("contents");
    ASSERT_TRUE(QFile::remove(path));

    // The file is looked at again on each open(), so even the path already shown fails once it is
    // gone. The caller gets null although window() still gives the earlier window.
    EXPECT_EQ(help.open(path), nullptr);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(help.window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(shownText(*window), "Here");
}

}  // namespace
