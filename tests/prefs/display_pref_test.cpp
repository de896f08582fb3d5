// The display preferences dialog: its list and buttons, fonts and colours going to every
// selected slot through Qt's font and colour dialogs, what they start from, what a cancel leaves,
// and which open windows are restyled.
#include "prefs/display_pref.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <functional>
#include <memory>

#include "platform/message_seam.h"
#include "prefs/font_color_box.h"

namespace {

using oxprefs::TDisplayPref;

// The order matters: the list sorts its items, and these names are already alphabetical, so row,
// item data and style slot come out as one number. "Labels" is row 5 and slot 5, "List Boxes" row
// 6 and slot 6. A name added out of order would break the row checks below.
const QStringList kItems = {"Buttons",    "Combo Boxes",      "Directory List Boxes",
                            "Edit Boxes", "File List Boxes",  "Labels",
                            "List Boxes", "Slide Show Window"};

// A stand-in main frame with one control of each kind that matters here.
struct Frame : QWidget {
    Frame() {
        resize(400, 300);
        combo = new QComboBox(this);
        combo->addItem("*.TIF");
        drives = new QComboBox(this);
        // The property outranks the widget class when a style is applied: this combo box takes the
        // colour of "Edit Boxes", while the unmarked one above takes that of "Combo Boxes".
        drives->setProperty("oxKind", "DriveCombo");
        drives->addItem("/");
        label = new QLabel("Label", this);
        edit = new QLineEdit(this);
    }
    QComboBox* combo;
    QComboBox* drives;
    QLabel* label;
    QLineEdit* edit;
};

class DisplayPrefTest : public ::testing::Test {
  protected:
    void SetUp() override {
        frame.show();
        // Each run of the font or colour dialog goes to the test's answer for it.
        oxplatform::setModalHook([this](QDialog* d) {
            if (auto* fonts = qobject_cast<QFontDialog*>(d)) {
                ++fontRuns;
                // The start values are read before the answer runs, because the answer changes the
                // same widgets.
                startFont = fonts->currentFont();
                // The colour box is reached through the fixture's own `dialog`, not through `d`,
                // so font runs have to come from that dialog; a second TDisplayPref would have the
                // wrong box recorded here.
                startFontColor = dialog->SelFontColor->value();
                // Without an answer the run is rejected. A test that is interested just in the
                // start values can therefore leave the answer empty, and the modal run ends
                // instead of waiting for a user.
                answerFont ? answerFont(fonts) : fonts->reject();
            } else if (auto* colours = qobject_cast<QColorDialog*>(d)) {
                ++colorRuns;
                startColor = colours->currentColor();
                answerColor ? answerColor(colours) : colours->reject();
            }
        });
        // The dialog works on the fixture's style itself: tests change the tables before a click
        // and read the result from them afterwards.
        dialog = std::make_unique<TDisplayPref>(style, &frame);
    }
    void TearDown() override {
        dialog.reset();
        // The hook captures this fixture and dereferences `dialog`, so it must not stay installed
        // after the test.
        oxplatform::setModalHook(nullptr);
    }

    // Selects just the items named, by clicks with Ctrl held.
    void select(const QStringList& names) {
        // The clicks below need a laid-out list, since their positions come from the item
        // rectangles.
        dialog->show();
        // A click with Ctrl toggles an item, so the selection has to be empty first. The dialog
        // opens with row 0 selected; without this line select({"Buttons"}) would deselect it.
        dialog->ColorLB->clearSelection();
        for (const QString& name : names) {
            const auto found = dialog->ColorLB->findItems(name, Qt::MatchExactly);
            // A failed ASSERT leaves this helper but not the test that called it, which then runs
            // on with an incomplete selection.
            ASSERT_EQ(found.size(), 1) << name.toStdString();
            // The list is 97 pixels high and may not show all eight rows. Scrolling comes before
            // the rectangle is taken, because the rectangle is in viewport coordinates and moves
            // with the scroll position.
            dialog->ColorLB->scrollToItem(found[0]);
            QTest::mouseClick(dialog->ColorLB->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              dialog->ColorLB->visualItemRect(found[0]).center());
        }
    }
    // Answers the font dialog with `font` in `color` (an item of the colour list).
    void chooseFont(const QFont& font, const QString& color = QString()) {
        // Both values are captured by copy, since the answer runs later, when the button under
        // test opens the dialog and the caller's arguments may be gone.
        answerFont = [font, color](QFontDialog* d) {
            d->setCurrentFont(font);
            if (!color.isEmpty()) {
                auto* box = d->findChild<oxprefs::FontColorBox*>();
                // findText gives -1 for an unknown name, which would clear the choice rather than
                // fail, so `color` has to be spelled as in the list.
                box->ColorList->setCurrentIndex(box->ColorList->findText(color));
            }
            // Confirming with the Return key takes the same way as a user, through the dialog's
            // key handling, instead of calling accept().
            QTest::keyClick(d, Qt::Key_Return);
        };
    }
    void chooseColor(const QColor& color) {
        answerColor = [color](QColorDialog* d) {
            d->setCurrentColor(color);
            QTest::keyClick(d, Qt::Key_Return);
        };
    }

    oxprefs::DisplayStyle style = oxprefs::CreateDisplayStyle();
    Frame frame;
    // Declared after the style and the frame it was given, so that it would be destroyed before
    // them even without the reset in TearDown.
    std::unique_ptr<TDisplayPref> dialog;
    // An empty function means that the run is cancelled; the same holds for answerColor.
    std::function<void(QFontDialog*)> answerFont;
    std::function<void(QColorDialog*)> answerColor;
    int fontRuns = 0, colorRuns = 0;
    QFont startFont;
    // A colour value as the style stores it, with red in the low byte, not a QRgb.
    quint32 startFontColor = 0;
    QColor startColor;
};

TEST_F(DisplayPrefTest, TheListSelectsButtonsAndTheDialogIsNotStyledAtCreation) {
    style.DisplayFonts[oxprefs::kButtonsSlot].font.setFamily("DejaVu Serif");
    style.DisplayFonts[oxprefs::kListBoxesSlot].font.setFamily("DejaVu Serif");
    // The fixture's dialog was built before the families were changed, so a new one is needed to
    // show that creation does not apply the style.
    TDisplayPref fresh(style, &frame);
    EXPECT_EQ(fresh.windowTitle(), "Display Preferences");
    EXPECT_EQ(fresh.size(), QSize(315, 128));  // 321 x 153 with a dialog's border and caption
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Centred on the whole screen with integer division: on a screen of 800 x 600 the position is
    // (242, 236).
    EXPECT_EQ(fresh.pos(),
              QPoint((screen.width() - fresh.width()) / 2, (screen.height() - fresh.height()) / 2));

    QStringList items;
    for (int row = 0; row < fresh.ColorLB->count(); ++row) {
        items << fresh.ColorLB->item(row)->text();
        // The slot travels with the item as user data, so a selection can be turned into slots
        // without comparing texts.
        EXPECT_EQ(fresh.ColorLB->item(row)->data(Qt::UserRole).toInt(), row);
    }
    EXPECT_EQ(items, kItems);
    EXPECT_TRUE(fresh.ColorLB->isSortingEnabled());
    EXPECT_EQ(fresh.ColorLB->selectionMode(), QAbstractItemView::ExtendedSelection);
    // The first item is selected from the start, so the buttons have a slot to work on before the
    // user touches the list.
    EXPECT_EQ(fresh.selectedSlots(), QList<int>{0});
    EXPECT_EQ(fresh.ColorLB->geometry(), QRect(24, 20, 121, 97));
    EXPECT_EQ(fresh.Button1->text(), "Change Font");
    EXPECT_EQ(fresh.Button1->geometry(), QRect(168, 28, 109, 25));
    EXPECT_EQ(fresh.Button2->text(), "Change Color");
    EXPECT_EQ(fresh.Button2->geometry(), QRect(168, 84, 113, 25));

    // "DejaVu Serif" now stands in the slots for buttons and list boxes; finding it here would
    // mean that the constructor had applied the style to its own controls.
    EXPECT_NE(fresh.Button1->font().family(), "DejaVu Serif");
    EXPECT_NE(fresh.ColorLB->font().family(), "DejaVu Serif");
}

TEST_F(DisplayPrefTest, AFontGoesToEverySelectedSlotAndRestylesTheDialogAndTheFrame) {
    style.DisplayFonts[oxprefs::kLabelsSlot].font.setFamily("DejaVu Sans Mono");
    style.DisplayFonts[oxprefs::kLabelsSlot].color = 0x008000;
    const oxprefs::StyleFont buttonsBefore = style.DisplayFonts[oxprefs::kButtonsSlot];
    select({"List Boxes", "Labels"});
    // The clicks went to "List Boxes" first, yet the slots come in list order, 5 before 6. This
    // decides which slot the font dialog starts from.
    ASSERT_EQ(dialog->selectedSlots(), (QList<int>{5, 6}));
    QFont chosen("DejaVu Serif");
    chosen.setPointSize(15);
    chosen.setBold(true);  // the plain DejaVu fonts have bold faces but no italic ones
    chooseFont(chosen, "Red");
    // A real click also proves that the button is connected to its handler; several other tests
    // call the handler directly.
    QTest::mouseClick(dialog->Button1, Qt::LeftButton);

    ASSERT_EQ(fontRuns, 1);
    // The dialog starts from the first selected item in list order, colour included.
    EXPECT_EQ(startFont.family(), "DejaVu Sans Mono");
    EXPECT_EQ(startFontColor, 0x008000u);
    for (int slot : {5, 6}) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(style.DisplayFonts[slot].font.family(), "DejaVu Serif");
        EXPECT_EQ(style.DisplayFonts[slot].size(), 15);
        EXPECT_TRUE(style.DisplayFonts[slot].font.bold());
        // "Red" is stored as 0x0000FF because the low byte holds red; as a QRgb the same digits
        // would be blue.
        EXPECT_EQ(style.DisplayFonts[slot].color, 0x0000FFu);
        // The serif face is proportional, which is stored as pitch 1.
        EXPECT_EQ(style.DisplayFonts[slot].pitch, 1);
    }
    // Slot 0 was not selected, so neither its font nor its colour may have moved.
    EXPECT_EQ(style.DisplayFonts[oxprefs::kButtonsSlot].font, buttonsBefore.font);
    EXPECT_EQ(style.DisplayFonts[oxprefs::kButtonsSlot].color, buttonsBefore.color);
    // The dialog's own list is a list box, the frame's label a label.
    EXPECT_EQ(dialog->ColorLB->font().family(), "DejaVu Serif");
    EXPECT_EQ(frame.label->font().family(), "DejaVu Serif");
    EXPECT_EQ(frame.label->palette().color(QPalette::WindowText), QColor(Qt::red));
    // The frame was restyled as a whole, but the edit field takes slot 3, which was not selected
    // and does not hold the new face.
    EXPECT_NE(frame.edit->font().family(), "DejaVu Serif");
}

TEST_F(DisplayPrefTest, ThePitchComesFromTheFont) {
    // Pitch 2 stands for a fixed-pitch face and 1 for a proportional one. The value is derived
    // from the chosen font, so the Mono family has to come out differently from the other two.
    const struct {
        const char* family;
        int pitch;
    } cases[] = {{"DejaVu Sans Mono", 2}, {"DejaVu Sans", 1}, {"DejaVu Serif", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        select({"Edit Boxes"});
        // No colour name is passed, so the answer leaves the colour list as the dialog set it.
        chooseFont(QFont(c.family, 11));
        dialog->Button1Click();
        EXPECT_EQ(style.DisplayFonts[oxprefs::kEditBoxesSlot].pitch, c.pitch);
        EXPECT_EQ(style.DisplayFonts[oxprefs::kEditBoxesSlot].font.family(), c.family);
    }
}

TEST_F(DisplayPrefTest, AColourGoesToEverySelectedSlot) {
    select({"Buttons", "File List Boxes", "Slide Show Window"});
    chooseColor(QColor(0x12, 0x34, 0x56));
    QTest::mouseClick(dialog->Button2, Qt::LeftButton);
    ASSERT_EQ(colorRuns, 1);
    // The colour dialog starts from the first selected slot, 0. Its stored value is a system
    // colour, which has to be resolved to a real colour before the dialog can show it.
    EXPECT_EQ(startColor, oxprefs::colorFromValue(oxprefs::kButtonFaceColor));
    for (int slot = 0; slot < oxprefs::kStyleSlots; ++slot) {
        SCOPED_TRACE(slot);
        const bool selected = slot == 0 || slot == 4 || slot == 7;
        // QColor(0x12, 0x34, 0x56) becomes 0x563412, since red goes into the low byte and blue
        // into the third. Slots that were not selected keep their start value; slot 0, the one
        // with a different start value, is among those selected.
        EXPECT_EQ(style.DisplayColors[slot], selected ? 0x563412u : oxprefs::kWindowColor);
    }
    EXPECT_EQ(dialog->Button1->palette().color(QPalette::Button), QColor(0x12, 0x34, 0x56));
}

TEST_F(DisplayPrefTest, ComboBoxColourLeavesDriveListsAndEditBoxColourRecoloursThem) {
    // The style is applied once beforehand, so that drivesBefore holds the colour of the "Edit
    // Boxes" slot and not the plain palette the control was created with.
    oxprefs::ApplyDisplayStyle(&frame, style);
    const QColor drivesBefore = frame.drives->palette().color(QPalette::Base);
    select({"Combo Boxes"});
    chooseColor(QColor(0x00, 0x80, 0x00));
    dialog->Button2Click();
    EXPECT_EQ(frame.combo->palette().color(QPalette::Base), QColor(0x00, 0x80, 0x00));
    EXPECT_EQ(frame.drives->palette().color(QPalette::Base), drivesBefore);

    select({"Edit Boxes"});
    chooseColor(QColor(0xC0, 0x00, 0x00));
    dialog->Button2Click();
    EXPECT_EQ(frame.drives->palette().color(QPalette::Base), QColor(0xC0, 0x00, 0x00));
    EXPECT_EQ(frame.edit->palette().color(QPalette::Base), QColor(0xC0, 0x00, 0x00));
    // The second restyle applies the stored tables again, so the combo box still shows the green
    // saved in its slot by the first choice.
    EXPECT_EQ(frame.combo->palette().color(QPalette::Base), QColor(0x00, 0x80, 0x00));
}

TEST_F(DisplayPrefTest, CancellingChangesNothingAndRestylesNothing) {
    frame.label->setFont(QFont("DejaVu Sans Mono", 20));  // not the style's: a restyle shows
    const auto fontsBefore = style.DisplayFonts;
    const auto colorsBefore = style.DisplayColors;
    const QFont dialogFont = dialog->ColorLB->font();
    select({"Labels", "Combo Boxes"});
    answerFont = [](QFontDialog* d) {
        // Font and colour are really changed before Escape, so the test covers edits being dropped
        // and not just a dialog left untouched.
        d->setCurrentFont(QFont("DejaVu Serif", 30));
        d->findChild<oxprefs::FontColorBox*>()->ColorList->setCurrentIndex(3);
        QTest::keyClick(d, Qt::Key_Escape);
    };
    answerColor = [](QColorDialog* d) {
        d->setCurrentColor(Qt::magenta);
        d->reject();
    };
    dialog->Button1Click();
    dialog->Button2Click();
    EXPECT_EQ(fontRuns, 1);
    EXPECT_EQ(colorRuns, 1);
    for (int slot = 0; slot < oxprefs::kStyleSlots; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(style.DisplayFonts[slot].font, fontsBefore[slot].font);
        EXPECT_EQ(style.DisplayFonts[slot].color, fontsBefore[slot].color);
        EXPECT_EQ(style.DisplayColors[slot], colorsBefore[slot]);
    }
    // Slot 5 holds a different face, so the label would have lost this one if the cancelled run
    // had applied the style.
    EXPECT_EQ(frame.label->font().family(), "DejaVu Sans Mono");
    EXPECT_EQ(dialog->ColorLB->font(), dialogFont);
}

// With no item selected the dialogs start from what they were given or chose last, and a
// confirmation changes no slot.
TEST_F(DisplayPrefTest, NoneSelectedStartsFromWhatTheDialogHadLast) {
    const auto fontsBefore = style.DisplayFonts;
    select({});
    dialog->Button1Click();
    // Nothing has been given or chosen yet, so the run starts from the application's font.
    EXPECT_EQ(startFont.family(), QApplication::font().family());

    style.DisplayFonts[oxprefs::kButtonsSlot].font.setFamily("DejaVu Sans Mono");
    select({"Buttons"});
    dialog->Button1Click();  // cancelled
    select({});
    dialog->Button1Click();
    // The cancelled run above had loaded slot 0's font into the dialog. With nothing selected that
    // font is left in place, so it is the start of this run.
    EXPECT_EQ(startFont.family(), "DejaVu Sans Mono");

    chooseFont(QFont("DejaVu Serif", 12), "Navy");
    dialog->Button1Click();
    // The confirmed serif font had no slot to go to: slot 0 keeps the face set by hand above, and
    // the choice lives on in the dialog alone.
    EXPECT_EQ(style.DisplayFonts[oxprefs::kButtonsSlot].font.family(), "DejaVu Sans Mono");
    // With the answer removed the next run is cancelled, which records its start values without
    // choosing again.
    answerFont = nullptr;
    dialog->Button1Click();
    EXPECT_EQ(startFont.family(), "DejaVu Serif");
    // Navy is blue at half strength, and blue is the third byte of a value, hence 0x800000.
    EXPECT_EQ(startFontColor, 0x800000u);
    // The loop starts at 1 because the test itself changed slot 0.
    for (int slot = 1; slot < oxprefs::kStyleSlots; ++slot)
        EXPECT_EQ(style.DisplayFonts[slot].font, fontsBefore[slot].font) << slot;

    select({});
    dialog->Button2Click();
    // The first colour run with nothing selected has no slot to start from and shows black.
    EXPECT_EQ(startColor, QColor(Qt::black));
    chooseColor(QColor(0x40, 0x50, 0x60));
    dialog->Button2Click();
    answerColor = nullptr;
    dialog->Button2Click();
    EXPECT_EQ(startColor, QColor(0x40, 0x50, 0x60));
    EXPECT_EQ(style.DisplayColors[0], oxprefs::kButtonFaceColor);
}

// A system colour confirmed unchanged keeps following the desktop's palette.
TEST_F(DisplayPrefTest, AColourLeftAsItWasStaysASystemColour) {
    select({"Buttons"});
    answerColor = [](QColorDialog* d) { d->accept(); };
    dialog->Button2Click();
    // Storing the dialog's colour as a plain value would look the same now, but would replace the
    // system value and freeze the colour at today's palette.
    EXPECT_EQ(style.DisplayColors[0], oxprefs::kButtonFaceColor);
    answerFont = [](QFontDialog* d) { d->accept(); };
    dialog->Button1Click();
    // The font's colour obeys the same rule: its system value survives a font dialog confirmed
    // without a change.
    EXPECT_EQ(style.DisplayFonts[0].color, oxprefs::kWindowTextColor);
}

TEST_F(DisplayPrefTest, TheSlideShowColourChangesNoOpenWindow) {
    Frame other;  // an open window of the program, styled when it was created
    oxprefs::ApplyDisplayStyle(&frame, style);
    oxprefs::ApplyDisplayStyle(&other, style);
    // Takes three background roles from four controls, twelve colours for a window, so that a
    // change in one control is enough to make the comparison fail.
    auto palettes = [](const Frame& w) {
        QList<QRgb> out;
        for (QWidget* control : QList<QWidget*>{w.combo, w.drives, w.label, w.edit})
            for (auto role : {QPalette::Base, QPalette::Button, QPalette::Window})
                out << control->palette().color(role).rgb();
        return out;
    };
    // Taken after both windows were styled, so a later difference can come from the colour choice
    // alone.
    const auto frameBefore = palettes(frame), otherBefore = palettes(other);
    select({"Slide Show Window"});
    chooseColor(QColor(0x10, 0x20, 0x30));
    dialog->Button2Click();
    EXPECT_EQ(style.DisplayColors[oxprefs::kSlideShowSlot], 0x302010u);
    EXPECT_EQ(palettes(frame), frameBefore);
    EXPECT_EQ(palettes(other), otherBefore);
}

TEST_F(DisplayPrefTest, TheFontColourSitsWithTheEffectsAndTintsTheSample) {
    auto* box = dialog->SelFontColor;
    auto* effects = qobject_cast<QGroupBox*>(box->parentWidget());
    ASSERT_NE(effects, nullptr);
    // The title is compared through Qt's own translation of the word, so the test holds in other
    // languages too.
    EXPECT_EQ(effects->title(), QFontDialog::tr("Effects"));
    QStringList names;
    for (int i = 0; i < box->ColorList->count(); ++i) names << box->ColorList->itemText(i);
    EXPECT_EQ(names.size(), 16);
    EXPECT_EQ(names.first(), "Black");
    EXPECT_EQ(names.last(), "White");

    // The order of the cases matters, as one box goes through them in turn. A value outside the
    // sixteen names adds a seventeenth entry, "Custom"; the system colour reuses that place
    // instead of adding another, so the count stays 17; a named colour removes it again.
    const struct {
        quint32 value;
        QString shown;
        int count;
    } cases[] = {{0x0000FF, "Red", 16},
                 {0x123456, "Custom", 17},
                 {oxprefs::kWindowTextColor, "System", 17},
                 {0xFFFFFF, "White", 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        box->setValue(c.value);
        EXPECT_EQ(box->ColorList->currentText(), c.shown);
        EXPECT_EQ(box->ColorList->count(), c.count);
        // The value has to come back exactly, even where the list can just say "Custom" or
        // "System".
        EXPECT_EQ(box->value(), c.value);
    }
    // A choice in the list, as opposed to setValue, has to change the value and tint the sample as
    // well.
    box->ColorList->setCurrentIndex(box->ColorList->findText("Lime"));
    EXPECT_EQ(box->value(), 0x00FF00u);
    // The name is the one Qt gives the sample field inside its own font dialog.
    auto* sample = dialog->SelFont->findChild<QLineEdit*>("qt_fontDialog_sampleEdit");
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->palette().color(QPalette::Text), QColor(Qt::green));
}

}  // namespace
