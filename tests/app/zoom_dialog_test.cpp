// The zoom percentage dialog: what each typed text zooms to or tells the user, how OK, Enter,
// Esc and Cancel end it or keep it, and the field's first text.
#include "app/zoom_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <optional>
#include <vector>

#include "app/dialog_run.h"
#include "platform/message_seam.h"
#include "prefs/display_style.h"
#include "support/layout_checks.h"

namespace {

using oxapp::TDemo1GetInfo;
using oxplatform::MessageRecord;

// Drives the zoom dialog in two ways: by calling ApplyZoomPercent() on a dialog that is not shown,
// and by sending keys and clicks to one that is running or shown. The fixture stands in for the
// outside world: zooms reach a recorder, messages are stored and answered with Ok, and beeps are
// counted from a baseline. Tests that go through several cases clear these records where they need
// counts for one case, and otherwise check them once at the end for all cases together. Display
// style is a fixture member, so the font tests can replace it before they build the dialog.
const QString kEmptyText = "You needed to enter in a valid zoom percentage.";

class ZoomDialogTest : public ::testing::Test {
  protected:
    // The display name is set because the conversion messages are expected to carry it as their
    // caption. The beep counter keeps running from test to test, so its present value is stored
    // and only the difference is compared.
    void SetUp() override {
        QApplication::setApplicationDisplayName("OXView test");
        oxplatform::setMessageResponder([this](const MessageRecord& m) {
            messages.push_back(m);
            return oxplatform::MessageAnswer::Ok;
        });
        beepsBefore = oxplatform::beepCount();
    }
    // The responder captures this fixture, so it must be removed before the fixture is destroyed.
    void TearDown() override { oxplatform::setMessageResponder(nullptr); }

    // The returned setter writes to this fixture's list, so it must not outlive the fixture; the
    // dialogs that receive it are locals of the tests.
    TDemo1GetInfo::ZoomSetter recorder() {
        return [this](int scale) { zooms.push_back(scale); };
    }
    int beeps() const { return oxplatform::beepCount() - beepsBefore; }

    std::vector<MessageRecord> messages;
    std::vector<int> zooms;
    int beepsBefore = 0;
    oxprefs::DisplayStyle style = oxprefs::CreateDisplayStyle();
};

TEST_F(ZoomDialogTest, TypedTextsZoomOrTellWhyNot) {
    const QString conversion = "OXView test";  // the program's title
    // An empty zoom means that the text must be refused. A text with a percent sign loses its last
    // character, whatever that is, before it is converted: "150%" becomes 150, "%150" becomes
    // "%15" and fails. Values above 5000 are cut to 5000, even 2147483647, the largest 32-bit int;
    // one more no longer converts and gives a message. Characters other than 0 to 9 and the
    // percent sign give a beep and no message.
    const struct {
        QString typed;
        std::optional<int> zoom;   // set on success
        QString caption, message;  // or the one message shown
        int beeps;                 // or the beep
    } cases[] = {
        {"150%", 150, {}, {}, 0},
        {"7000", 5000, {}, {}, 0},
        {"0", 0, {}, {}, 0},
        {"1", 1, {}, {}, 0},
        {"0150", 150, {}, {}, 0},
        {"2147483647", 5000, {}, {}, 0},
        {"%150", {}, conversion, "'%15' is not a valid integer value", 0},
        {"%15", {}, conversion, "'%1' is not a valid integer value", 0},
        {"%", {}, conversion, "'' is not a valid integer value", 0},
        {"150%%", {}, conversion, "'150%' is not a valid integer value", 0},
        {"99999999999", {}, conversion, "'99999999999' is not a valid integer value", 0},
        {"2147483648", {}, conversion, "'2147483648' is not a valid integer value", 0},
        {"", {}, "", kEmptyText, 0},
        {"abc", {}, {}, {}, 1},
        {"12a", {}, {}, {}, 1},
        {"1 5", {}, {}, {}, 1},
        {"-5", {}, {}, {}, 1},
        {QString::fromUtf8("\u0661\u0662"), {}, {}, {}, 1},  // digits, but not decimal ones
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        messages.clear();
        zooms.clear();
        beepsBefore = oxplatform::beepCount();
        TDemo1GetInfo dialog(100, recorder(), style);
        // Sets the text directly, so no key events are involved and any beep comes from
        // ApplyZoomPercent() itself.
        dialog.Edit1->setText(c.typed);

        EXPECT_EQ(dialog.ApplyZoomPercent(), c.zoom.has_value());
        // Compares the whole list, so a second call of the setter would fail as surely as a wrong
        // value, and a refused text must not reach the setter at all.
        EXPECT_EQ(zooms, c.zoom ? std::vector<int>{*c.zoom} : std::vector<int>{});
        EXPECT_EQ(beeps(), c.beeps);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(messages.empty());
            continue;
        }
        // Stops here if the count is wrong, since the lines below read messages[0].
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].owner, &dialog);
        EXPECT_EQ(messages[0].caption, c.caption);
        EXPECT_EQ(messages[0].text, c.message);
        EXPECT_EQ(messages[0].buttons, oxplatform::MessageButtons::Ok);
    }
}

// The setter is empty here, so the dialog has nothing to pass the 250 to and must still end as
// accepted.
TEST_F(ZoomDialogTest, WithoutACurrentWindowAValidPercentOnlyCloses) {
    TDemo1GetInfo dialog(0, {}, style);
    EXPECT_TRUE(oxtest::runDriven(dialog, [&] {
        QTest::keyClicks(dialog.Edit1, "250");
        QTest::mouseClick(dialog.OKButton, Qt::LeftButton);
    }));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ZoomDialogTest, OkAndEnterZoomOnceAndClose) {
    for (bool enter : {false, true}) {
        SCOPED_TRACE(enter ? "Enter" : "OK");
        zooms.clear();
        beepsBefore = oxplatform::beepCount();
        // With scale 0 the field starts empty, so the typed "300%" is its whole text.
        TDemo1GetInfo dialog(0, recorder(), style);
        EXPECT_TRUE(oxtest::runDriven(dialog, [&] {
            QTest::keyClicks(dialog.Edit1, "300%");
            if (enter)
                QTest::keyClick(dialog.Edit1, Qt::Key_Return);
            else
                QTest::mouseClick(dialog.OKButton, Qt::LeftButton);
        }));
        EXPECT_EQ(zooms, std::vector<int>{300});
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(beeps(), 0) << "the Enter character is swallowed";
    }
}

TEST_F(ZoomDialogTest, AFailureKeepsTheDialogWithTheWholeTextSelected) {
    // Counts are for one case each. A bad character costs one beep whether OK or Enter submits it,
    // and a failed conversion gives one message and no beep.
    const struct {
        const char* typed;
        bool enter;
        int beeps;
        size_t messages;
    } cases[] = {
        {"12a", false, 1, 0},
        {"12a", true, 1, 0},  // the beep of the bad character only, none for the Enter
        {"%150", true, 0, 1},
        {"%150", false, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.enter ? " Enter" : " OK"));
        messages.clear();
        beepsBefore = oxplatform::beepCount();
        TDemo1GetInfo dialog(0, recorder(), style);
        bool stayed = false;
        EXPECT_TRUE(oxtest::runDriven(dialog, [&] {
            QTest::keyClicks(dialog.Edit1, c.typed);
            // Moving the cursor drops any selection, so the full selection seen afterwards can
            // only come from the refused attempt.
            dialog.Edit1->setCursorPosition(1);
            if (c.enter)
                QTest::keyClick(dialog.Edit1, Qt::Key_Enter, Qt::KeypadModifier);
            else
                QTest::mouseClick(dialog.OKButton, Qt::LeftButton);
            // Read before the click on Cancel, which closes the dialog and lets the run end.
            stayed = dialog.isVisible();
            EXPECT_EQ(dialog.Edit1->selectedText(), c.typed);
            QTest::mouseClick(dialog.Cancelbutton, Qt::LeftButton);
        }));
        EXPECT_TRUE(stayed);
        EXPECT_EQ(beeps(), c.beeps);
        EXPECT_EQ(messages.size(), c.messages);
    }
    // The list is not cleared between the cases, so this covers all four.
    EXPECT_TRUE(zooms.empty());
}

// Each case first types a digit, which makes a valid percentage; a way out that applied the text
// by mistake would show up in zooms.
TEST_F(ZoomDialogTest, EscAndCancelCloseWithoutChange) {
    const struct {
        const char* name;
        std::function<void(TDemo1GetInfo&)> press;
    } cases[] = {
        {"Esc in the field", [](TDemo1GetInfo& d) { QTest::keyClick(d.Edit1, Qt::Key_Escape); }},
        {"Esc on a button", [](TDemo1GetInfo& d) { QTest::keyClick(d.OKButton, Qt::Key_Escape); }},
        {"Cancel", [](TDemo1GetInfo& d) { QTest::mouseClick(d.Cancelbutton, Qt::LeftButton); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDemo1GetInfo dialog(150, recorder(), style);
        EXPECT_TRUE(oxtest::runDriven(dialog, [&] {
            QTest::keyClicks(dialog.Edit1, "5");
            c.press(dialog);
        }));
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    EXPECT_TRUE(zooms.empty());
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(beeps(), 0);
}

// Scales above 0 are shown as plain numbers without a percent sign; 0 and negative scales leave
// the field empty.
TEST_F(ZoomDialogTest, TheFieldStartsWithAPercentageScaleOnly) {
    const struct {
        int scale;
        const char* text;
    } cases[] = {{150, "150"}, {5000, "5000"}, {1, "1"}, {0, ""}, {-3, ""}, {-1, ""}};
    for (const auto& c : cases) {
        TDemo1GetInfo dialog(c.scale, recorder(), style);
        EXPECT_EQ(dialog.Edit1->text(), c.text) << c.scale;
    }
}

// If 546 were not selected, the typed digits would be added to it instead of taking its place. The
// dialog is only shown, not run, so the keys can be sent straight from the test.
TEST_F(ZoomDialogTest, TheCurrentValueIsSelectedSoThatTypingReplacesIt) {
    TDemo1GetInfo dialog(546, recorder(), style);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.Edit1->selectedText(), "546");
    QTest::keyClicks(dialog.Edit1, "200");
    EXPECT_EQ(dialog.Edit1->text(), "200");
    QTest::keyClick(dialog.Edit1, Qt::Key_Return);
    EXPECT_EQ(zooms, std::vector<int>{200});
}

// Adds a font case as parameter to the same fixture, so the recorders and the clean-up apply here
// too.
class ZoomDialogFonts : public ZoomDialogTest,
                        public ::testing::WithParamInterface<oxtest::FontCase> {};

TEST_P(ZoomDialogFonts, EveryTextShowsWholeAndTheDialogStaysFixed) {
    // Must come before the dialog is built, because the dialog receives the style in its
    // constructor.
    style = oxtest::displayStyleFor(GetParam());
    TDemo1GetInfo dialog(150, recorder(), style);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    oxtest::expectTextsShowWhole(&dialog);
    // The stored size is only a lower bound here, since larger fonts may need more room; the exact
    // 394 by 131 is checked with the default style in the last test.
    EXPECT_GE(dialog.width(), 394);
    EXPECT_GE(dialog.height(), 131);
    // Equal minimum and maximum sizes are what keeps the user from resizing the dialog.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    // The field shows the largest percentage whole.
    EXPECT_GE(dialog.Edit1->width(), dialog.Edit1->fontMetrics().horizontalAdvance("5000%"));
    // Label and field keep their order, the buttons stand to the right of both.
    EXPECT_LT(dialog.Label1->mapTo(&dialog, QPoint(dialog.Label1->width(), 0)).x(),
              dialog.Edit1->mapTo(&dialog, QPoint(0, 0)).x());
    // The field's right edge is mapped to the dialog's coordinates first, so that it can be
    // compared with the button's position.
    EXPECT_GT(dialog.OKButton->x(),
              dialog.Edit1->mapTo(&dialog, QPoint(dialog.Edit1->width(), 0)).x());
    EXPECT_LT(dialog.OKButton->y(), dialog.Cancelbutton->y());
}

// Runs the test above once for each entry of kFontCases, with fontCaseName giving the names of the
// runs.
INSTANTIATE_TEST_SUITE_P(Fonts, ZoomDialogFonts, ::testing::ValuesIn(oxtest::kFontCases),
                         oxtest::fontCaseName);

TEST_F(ZoomDialogTest, TheLayoutIsTheStoredOne) {
    TDemo1GetInfo dialog(0, recorder(), style);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), "Select Zoom Percentage");
    EXPECT_EQ(dialog.size(), QSize(394, 131));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    // The dialog's background is expected to take the application's Dark colour in place of the
    // usual window colour.
    EXPECT_EQ(dialog.palette().color(QPalette::Window),
              QApplication::palette().color(QPalette::Dark));
    EXPECT_EQ(dialog.Label1->text(), "Enter zoom percentage:");
    // The display style gives labels and buttons their slots' fonts over the stored bold ones.
    EXPECT_EQ(dialog.Label1->font().bold(), style.DisplayFonts[5].font.bold());
    EXPECT_EQ(dialog.Edit1->width(), 73);
    // The field has the focus from the start, so a percentage can be typed without a click.
    EXPECT_TRUE(dialog.Edit1->hasFocus());
    for (QPushButton* button : {dialog.OKButton, dialog.Cancelbutton}) {
        EXPECT_EQ(button->size(), QSize(89, 33));
        EXPECT_EQ(button->font().bold(), style.DisplayFonts[0].font.bold());
        // 73 is the field's width checked above, so this point is its right edge, and both buttons
        // must start beyond it.
        EXPECT_GT(button->x(), dialog.Edit1->mapTo(&dialog, QPoint(73, 0)).x());
    }
    EXPECT_EQ(dialog.OKButton->text(), "OK");
    EXPECT_EQ(dialog.Cancelbutton->text(), "Cancel");
}

}  // namespace
