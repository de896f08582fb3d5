// The confirmation dialog: the answer its run returns for each button, key and the close
// box; what SetupOptions shows for a caller's buffer, one file or two; All allowed or not; the
// message's lines.
#include "maintenance/options_form.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "app/dialog_run.h"
#include "control/orvexv.h"
#include "im_api.h"
#include "prefs/display_style.h"
#include "support/test_images.h"
#include "view/image_view.h"

namespace {

using oxmaintenance::TOptionsForm;

// Lies outside the answers 0 to 4, so a run that did not end cannot be taken for one of them.
constexpr unsigned char kUnanswered = 99;

// Each test's forms are locals, so they are gone before TearDown shuts the library down. A form
// held as a member of the fixture would outlive that call.
class OptionsFormTest : public ::testing::Test {
  protected:
    // The program holds the library for as long as it runs, as the main frame does.
    void SetUp() override { IM_Init(0); }
    void TearDown() override { IM_DeInit(); }

    oxprefs::DisplayStyle style = oxprefs::CreateDisplayStyle();

    QString image(const std::string& name, int w, int h) {
        const std::string path = dir.file(name);
        oxtest::writeFile(path, oxtest::makeBmp24(w, h));
        return QString::fromStdString(path);
    }
    // Either bit ends the wait, but only bit 4 counts as decoded. An image that ends with bit 8
    // alone gives false at once instead of after ten seconds.
    static bool decoded(int buffer) {
        return QTest::qWaitFor([buffer] { return (IM_BufStatus(buffer) & (4 | 8)) != 0; }, 10000) &&
               (IM_BufStatus(buffer) & 4);
    }
    // What the run of `form`, driven by `drive` once it shows, answered; kUnanswered when the
    // run had not ended when `drive` returned.
    static unsigned char answerOf(TOptionsForm& form, const std::function<void()>& drive) {
        unsigned char answer = kUnanswered;
        const bool ended = oxtest::runDriven(form, drive, [&] { answer = form.run(); });
        return ended ? answer : kUnanswered;
    }
    // As the overwrite question asks it.
    std::unique_ptr<TOptionsForm> overwriteForm() {
        // SetupOptions gets -1, so the form uses buffers of its own. Rename is switched on by hand
        // afterwards, because SetupOptions leaves it hidden.
        auto form = std::make_unique<TOptionsForm>(style);
        form->SetupOptions(image("a.bmp", 30, 20), image("b.bmp", 20, 30),
                           "File \"b.bmp\" already exists\rOverwrite?", true, -1);
        form->RenameBtn->setVisible(true);
        return form;
    }

    oxtest::TempDir dir;
};

TEST_F(OptionsFormTest, EachButtonStoresItsAnswerAndEndsTheRun) {
    // The buttons are found by object name, and the numbers are what callers of run() compare
    // with, so neither can change alone.
    const struct {
        const char* button;
        unsigned char answer;
    } cases[] = {{"yes", 0}, {"no", 1}, {"All", 2}, {"cancel", 3}, {"RenameBtn", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        auto form = overwriteForm();
        auto* button = form->findChild<QPushButton*>(c.button);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(answerOf(*form, [&] { QTest::mouseClick(button, Qt::LeftButton); }), c.answer);
    }
}

TEST_F(OptionsFormTest, KeysAnswerThroughTheirButtons) {
    const struct {
        const char* name;
        Qt::Key key;
        unsigned char answer;
    } cases[] = {{"Esc presses Cancel", Qt::Key_Escape, 3},
                 {"Enter presses the default Yes", Qt::Key_Return, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto form = overwriteForm();
        // The key goes to the image view and not to a button, so it has to find its way through
        // the dialog to Cancel or to the default Yes.
        EXPECT_EQ(answerOf(*form, [&] { QTest::keyClick(form->OrvexV1, c.key); }), c.answer);
    }
}

TEST_F(OptionsFormTest, ClosingWithoutAButtonAnswersCancel) {
    auto form = overwriteForm();
    EXPECT_EQ(answerOf(*form, [&] { form->close(); }), oxmaintenance::kOptionsCancel);
    // A second run of the same dialog starts unanswered: a close box then still means Cancel.
    EXPECT_EQ(answerOf(*form, [&] { form->yes->click(); }), oxmaintenance::kOptionsYes);
    // The run before answered Yes. If that answer were kept, closing the dialog now would confirm
    // the action.
    EXPECT_EQ(answerOf(*form, [&] { form->close(); }), oxmaintenance::kOptionsCancel);
}

TEST_F(OptionsFormTest, ACallersBufferIsShownAndOutlivesTheDialog) {
    const QString shown = image("shown.bmp", 40, 30);
    const int buffer = IM_GetUniqueBuf();
    IM_DefineImage(buffer, shown.toUtf8().constData());
    // The image has to be in the buffer before the form gets it, so that the later checks are
    // about the caller's image.
    ASSERT_TRUE(decoded(buffer));

    auto form = std::make_unique<TOptionsForm>(style);
    // Both a file name and a buffer are given, with different images, to show which one the form
    // prefers.
    form->SetupOptions(image("named.bmp", 10, 10), "", "Delete file:" + shown, false, buffer);
    form->show();
    EXPECT_EQ(form->OrvexV1->Buffer(), buffer);
    EXPECT_EQ(oxim::ImageView::find(form->OrvexV1)->buffer(), buffer);
    EXPECT_EQ(form->OrvexV1->Filename(), shown) << "the buffer wins over the first name";
    EXPECT_EQ(form->OrvexV1->width(), 439);
    EXPECT_FALSE(form->OrvexV2->isVisible());

    form.reset();
    // Bit 4 still set and the width still 40 mean that the same image is there, not just a buffer
    // with that number.
    EXPECT_TRUE(IM_BufStatus(buffer) & 4) << "freeing the dialog leaves the caller's image";
    EXPECT_EQ(IM_SizeX(buffer), 40);
    IM_DefineImage(buffer, "");
}

TEST_F(OptionsFormTest, OneFileSpansTheDialogInAFreshBufferReleasedWithIt) {
    const QString file = image("one.bmp", 30, 20);
    auto form = std::make_unique<TOptionsForm>(style);
    form->SetupOptions(file, "", "Copy file?", true, -1);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // Kept in a local, because the form is freed before the buffer's status is asked for at the
    // end.
    const int buffer = form->OrvexV1->Buffer();
    EXPECT_NE(buffer, 1000) << "the stored buffer number is replaced";
    EXPECT_EQ(form->OrvexV1->Filename(), file);
    EXPECT_TRUE(decoded(buffer));
    EXPECT_EQ(form->OrvexV1->geometry(), QRect(8, 8, 439, 161));
    EXPECT_FALSE(form->OrvexV2->isVisible());
    // The label itself is not hidden. It starts at x 204, inside the view's span from 8 to 446, so
    // the view covers it; isVisible() would not show that.
    EXPECT_TRUE(form->Label1->visibleRegion().isEmpty()) << "the arrow lies under the view";

    form.reset();
    // A buffer the form took for itself is released with it, unlike one that the caller passed in.
    EXPECT_EQ(IM_BufStatus(buffer), 0);
}

TEST_F(OptionsFormTest, TwoFilesShowSideBySideWithTheArrow) {
    const QString source = image("source.bmp", 30, 20);
    const QString existing = image("existing.bmp", 20, 30);
    auto form = std::make_unique<TOptionsForm>(style);
    form->SetupOptions(source, existing, "Overwrite?", true, -1);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_TRUE(form->OrvexV2->isVisible());
    // The first view ends at x 192 and the second starts at 260. The arrow at x 204 lies in the
    // gap of 67 pixels and so can be seen.
    EXPECT_EQ(form->OrvexV1->geometry(), QRect(8, 8, 185, 161));
    EXPECT_EQ(form->OrvexV2->geometry(), QRect(260, 8, 185, 161));
    EXPECT_EQ(form->OrvexV1->Filename(), source);
    EXPECT_EQ(form->OrvexV2->Filename(), existing);
    const int first = form->OrvexV1->Buffer(), second = form->OrvexV2->Buffer();
    EXPECT_NE(first, second);
    EXPECT_NE(second, 1002) << "the stored buffer number is replaced";
    EXPECT_TRUE(decoded(first));
    EXPECT_TRUE(decoded(second));
    // The existing file is 20 wide and the source 30, so this also shows that the two were not
    // swapped.
    EXPECT_EQ(IM_SizeX(second), 20);
    EXPECT_FALSE(form->Label1->visibleRegion().isEmpty());

    form.reset();
    EXPECT_EQ(IM_BufStatus(first), 0);
    EXPECT_EQ(IM_BufStatus(second), 0);
}

TEST_F(OptionsFormTest, AllIsEnabledOnlyWhenAllowed) {
    for (bool allowed : {true, false}) {
        TOptionsForm form(style);
        form.SetupOptions(image("a.bmp", 4, 4), "", "Move file?", allowed, -1);
        EXPECT_EQ(form.All->isEnabled(), allowed);
        EXPECT_TRUE(form.yes->isEnabled());
        // The form is not shown in this test, so isVisible() would be false for any button.
        // isVisibleTo() tells whether it would show together with the form.
        EXPECT_FALSE(form.RenameBtn->isVisibleTo(&form)) << "Rename shows only when asked for";
    }
}

TEST_F(OptionsFormTest, ACarriageReturnStartsANewLineAndNothingElseDoes) {
    const struct {
        const char* message;
        int lines;
    } cases[] = {
        {"Overwrite\rit?", 2},
        {"Overwrite\r\nit?", 2},
        {"Overwrite it?", 1},
        {"Delete file:/tmp/a<br>b.bmp", 1},  // a name is never markup
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        TOptionsForm form(style);
        form.SetupOptions(image("a.bmp", 4, 4), "", c.message, false, -1);
        const QLabel* label = form.OptionsLabel;
        const int lineHeight = QFontMetrics(label->font()).lineSpacing();
        const int height = label->heightForWidth(label->width());
        // Two pixels of slack on both bounds keep the ranges apart. With a line height of 16, one
        // line means 14 to 29 and two lines mean 30 to 45.
        EXPECT_GE(height, c.lines * lineHeight - 2);
        EXPECT_LT(height, (c.lines + 1) * lineHeight - 2);
    }
}

TEST_F(OptionsFormTest, TheLayoutIsTheStoredOne) {
    TOptionsForm form(style);
    // The tests of long messages measure growth from this height of 241 and from the label's
    // height of 33.
    EXPECT_EQ(form.size(), QSize(455, 241));
    EXPECT_EQ(form.Label1->text(), "-------->");
    EXPECT_EQ(form.Label1->pos(), QPoint(204, 80));
    EXPECT_EQ(form.OptionsLabel->geometry(), QRect(8, 176, 437, 33));
    // The display style gives the label the "Labels" font over the stored bold one.
    EXPECT_EQ(form.OptionsLabel->font().bold(), style.DisplayFonts[5].font.bold());
    const struct {
        QPushButton* button;
        const char* caption;
        int left;
    } buttons[] = {{form.yes, "&Yes", 6},
                   {form.All, "&All", 97},
                   {form.RenameBtn, "&Rename", 188},
                   {form.no, "&No", 279},
                   {form.cancel, "Cancel", 370}};
    for (const auto& b : buttons) {
        EXPECT_EQ(b.button->text(), b.caption);
        // The five buttons stand 91 apart, 85 wide with a gap of 6: 6, 97, 188, 279, 370.
        EXPECT_EQ(b.button->geometry(), QRect(b.left, 212, 85, 25)) << b.caption;
    }
}

TEST_F(OptionsFormTest, ALongPathMakesTheDialogTallerSoThatTheQuestionStillShows) {
    // These folders appear only in the message and need not exist; the image shown is a small one
    // of its own.
    const QString deep = QString::fromStdString(dir.file("")) +
                         "Holiday pictures from the summer/a second folder of them/"
                         "and_one_more_without_any_spaces_in_its_name_at_all_0001/";
    const struct {
        const char* name;
        QString message;
        bool grows;
    } cases[] = {
        {"short", "File \"b.bmp\" already exists\rOverwrite?", false},
        {"long path", "File \"" + deep + "b.bmp\" already exists\rOverwrite?", true},
        {"long path without spaces",
         "Delete file:" + QString(deep).remove(' ') + QString(40, 'x') + ".bmp", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TOptionsForm form(style);
        form.SetupOptions(image("a.bmp", 4, 4), "", c.message, true, -1);
        const QLabel* label = form.OptionsLabel;
        // Measures the wrapped text at the label's width, in a rectangle too tall to limit it, so
        // the height is what the text needs and not what it was given.
        const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 10000),
                                                               Qt::TextWordWrap, label->text());
        EXPECT_LE(needed.width(), label->width()) << "the path breaks at its slashes";
        EXPECT_GE(label->height(), needed.height()) << "every line shows";
        EXPECT_EQ(form.height() > 241, c.grows);
        // The form grows by exactly what the label gains over its 33 pixels. A label of 65 gives a
        // form of 273.
        EXPECT_EQ(form.height() - 241, label->height() - 33);
        for (QPushButton* b : {form.yes, form.All, form.RenameBtn, form.no, form.cancel}) {
            EXPECT_GE(b->y(), label->geometry().bottom()) << b->text().toStdString();
            // The buttons move down with the lower edge. At the stored height of 241 their last
            // pixel row is 236, from the top at 212 and a height of 25.
            EXPECT_EQ(b->geometry().bottom(), form.height() - 5);
        }
    }
}

TEST_F(OptionsFormTest, AScreenReaderHearsTheMessageTheImagesAndTheAnswers) {
    auto form = overwriteForm();
    form->setWindowTitle("Confirm Overwrite");
    form->show();
    auto accessible = [](QObject* object) { return QAccessible::queryAccessibleInterface(object); };
    ASSERT_NE(accessible(form.get()), nullptr);
    EXPECT_EQ(accessible(form.get())->text(QAccessible::Name), "Confirm Overwrite");
    // The carriage return of the message is read as a line feed, so the label's text was converted
    // and not just drawn on two lines.
    EXPECT_EQ(accessible(form->OptionsLabel)->text(QAccessible::Name),
              "File \"b.bmp\" already exists\nOverwrite?");
    EXPECT_EQ(accessible(form->OrvexV1)->text(QAccessible::Name), form->OrvexV1->Filename());
    EXPECT_EQ(accessible(form->OrvexV2)->text(QAccessible::Name), form->OrvexV2->Filename());
    // Without this, two empty texts would pass the comparison above.
    EXPECT_FALSE(form->OrvexV2->Filename().isEmpty());
    const struct {
        QPushButton* button;
        const char* name;
    } buttons[] = {{form->yes, "Yes"},
                   {form->All, "All"},
                   {form->RenameBtn, "Rename"},
                   {form->no, "No"},
                   {form->cancel, "Cancel"}};
    // The captions carry an ampersand for the shortcut key, as in "&Yes"; the name read out must
    // not.
    for (const auto& b : buttons) {
        QAccessibleInterface* button = accessible(b.button);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->role(), QAccessible::Button);
        EXPECT_EQ(button->text(QAccessible::Name), b.name);
    }
}

}  // namespace
