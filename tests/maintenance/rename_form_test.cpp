// The rename dialog driven offscreen: what its run answers for OK, Enter, Cancel, Esc and the
// close box; names that are no file names refused and asked again; its texts whole at a large
// label font; what a screen reader hears.
#include "maintenance/rename_form.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/dialog_run.h"
#include "platform/message_seam.h"

namespace {

using oxmaintenance::TRenameForm;

// What the run of `form`, driven by `drive`, answered; "<open>" when it had not ended.
std::optional<QString> answerOf(TRenameForm& form, const std::function<void()>& drive) {
    std::optional<QString> answer;
    // The answer is written when run() returns. A run ended without a name leaves nullopt, so a
    // run that has not ended needs the text "<open>" to be told apart from a cancelled one.
    if (!oxtest::runDriven(form, drive, [&] { answer = form.run(); })) return "<open>";
    return answer;
}

// Stands in for the user at message boxes: each message is answered Ok on the spot, so a refusal
// cannot hold up a test, and its text is kept for the test to count.
class RenameFormTest : public ::testing::Test {
  protected:
    void SetUp() override {
        oxplatform::setMessageResponder([this](const oxplatform::MessageRecord& m) {
            messages << m.text;
            return oxplatform::MessageAnswer::Ok;
        });
    }
    // The responder captures this, so it has to be taken out before the fixture object is
    // destroyed, or a later message would write into a dead list.
    void TearDown() override { oxplatform::setMessageResponder(nullptr); }

    QStringList messages;
};

TEST_F(RenameFormTest, OpensWithTheNameSelectedInTheFocusedField) {
    TRenameForm form("scan 01.tif");
    const auto answer = answerOf(form, [&] {
        EXPECT_EQ(form.windowTitle(), "Rename File");
        EXPECT_EQ(form.focusWidget(), form.NewName);
        EXPECT_EQ(form.NewName->selectedText(), "scan 01.tif");
        // The keys are sent without clearing the field, so a name that was not selected whole
        // would leave parts of "scan 01.tif" in the answer.
        QTest::keyClicks(form.NewName, "new.tif");  // typing replaces the name
        QTest::keyClick(form.NewName, Qt::Key_Return);
    });
    EXPECT_EQ(answer, "new.tif");
}

TEST_F(RenameFormTest, OnlyOkAnswersAName) {
    const struct {
        const char* name;
        std::function<void(TRenameForm&)> end;
        std::optional<QString> answer;
    } cases[] = {
        {"OK", [](TRenameForm& f) { QTest::mouseClick(f.OKBtn, Qt::LeftButton); }, "b.tif"},
        {"Enter", [](TRenameForm& f) { QTest::keyClick(f.NewName, Qt::Key_Return); }, "b.tif"},
        {"Cancel", [](TRenameForm& f) { QTest::mouseClick(f.BitBtn1, Qt::LeftButton); },
         std::nullopt},
        {"Esc", [](TRenameForm& f) { QTest::keyClick(f.NewName, Qt::Key_Escape); }, std::nullopt},
        {"close box", [](TRenameForm& f) { f.close(); }, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRenameForm form("a.tif");
        EXPECT_EQ(answerOf(form,
                           [&] {
                               // The field holds a new, valid name in all five cases, so the
                               // nullopt of the last three comes from the way the dialog was ended
                               // and not from an unchanged text.
                               form.NewName->setText("b.tif");
                               c.end(form);
                           }),
                  c.answer);
    }
    // One fixture serves the whole loop, so this covers the messages of all five cases together.
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(RenameFormTest, ANameThatIsNoFileNameIsRefusedWithAMessageAndAskedAgain) {
    // Nothing at all, the two names that stand for folders, a relative path and an absolute one: a
    // name with a separator would put the file in another folder.
    for (const QString refused : {"", ".", "..", "sub/b.tif", "/tmp/b.tif"}) {
        SCOPED_TRACE(refused.toStdString());
        messages.clear();
        TRenameForm form("a.tif");
        bool stayedOpen = false;
        const auto answer = answerOf(form, [&] {
            form.NewName->setText(refused);
            form.OKBtn->click();
            // Read between the two clicks, because the second OK ends the run and hides the
            // dialog.
            stayedOpen = form.isVisible();
            EXPECT_EQ(form.NewName->selectedText(), refused) << "ready to be typed over";
            form.NewName->setText("b.tif");
            form.OKBtn->click();
        });
        EXPECT_TRUE(stayedOpen);
        // The first OK gives the message; the second, with a valid name, must add none.
        EXPECT_EQ(messages.size(), 1);
        EXPECT_EQ(answer, "b.tif");
    }
}

TEST_F(RenameFormTest, TextsStayWholeAtALargeLabelFont) {
    // 0 stands for the font the application already has, 14 for a larger one in points.
    for (int points : {0, 14}) {
        SCOPED_TRACE(points);
        const QFont saved = QApplication::font();
        if (points) {
            QFont large = saved;
            large.setPointSize(points);
            QApplication::setFont(large);
        }
        const QString name = "holiday from a camera 0001.jpeg";
        // Built after the font is set, so that its layout is made with that font.
        TRenameForm form(name);
        form.show();
        EXPECT_GE(form.width(), 241);
        EXPECT_GE(form.height(), 85);
        for (QWidget* w : std::initializer_list<QWidget*>{form.Label1, form.OKBtn, form.BitBtn1}) {
            // sizeHint() is the room a widget needs for its text in the current font, so a smaller
            // size would cut the text. The check against the form's rectangle below finds a widget
            // that is large enough but pushed past the edge.
            EXPECT_GE(w->width(), w->sizeHint().width()) << w->objectName().toStdString();
            EXPECT_GE(w->height(), w->sizeHint().height()) << w->objectName().toStdString();
            EXPECT_TRUE(form.rect().contains(w->geometry())) << w->objectName().toStdString();
        }
        EXPECT_GE(form.NewName->width(), form.NewName->fontMetrics().horizontalAdvance(name))
            << "the current name shows whole";
        EXPECT_FALSE(form.Label1->geometry().intersects(form.NewName->geometry()));
        // The application font is shared by the whole test program, so it is put back before the
        // next round and the next test.
        QApplication::setFont(saved);
    }
}

TEST_F(RenameFormTest, AScreenReaderHearsTheFieldByItsLabel) {
    TRenameForm form("a.tif");
    form.show();
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(form.NewName);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->role(), QAccessible::EditableText);
    // A line edit has no caption of its own, so its name has to come from the label; what is typed
    // in it is reported apart, as the value.
    EXPECT_EQ(field->text(QAccessible::Name), "New File Name:");
    EXPECT_EQ(field->text(QAccessible::Value), "a.tif");
    const struct {
        QPushButton* button;
        const char* name;
    } buttons[] = {{form.OKBtn, "OK"}, {form.BitBtn1, "Cancel"}};
    for (const auto& b : buttons) {
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(b.button);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->role(), QAccessible::Button);
        EXPECT_EQ(button->text(QAccessible::Name), b.name);
    }
    QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(&form);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->role(), QAccessible::Dialog);
    EXPECT_EQ(dialog->text(QAccessible::Name), "Rename File");
}

}  // namespace
