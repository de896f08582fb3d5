// The display style on real widgets: which control takes which slot, how deep the styling
// goes, what it leaves alone, and the colour values and font heights it converts.
#include "prefs/display_style.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <limits>
#include <memory>

namespace {

using oxprefs::ApplyDisplayStyle;
using oxprefs::colorFromValue;

// Each slot gets a font and colours of its own, so that a widget shows which slot styled it.
class DisplayStyleTest : public ::testing::Test {
  protected:
    // Slot 3, for example, gets the family "Slot Face 3", a height of -13, text colour 0x13 and
    // background 0x00FF0060, which is red 0x60 with full blue.
    void SetUp() override {
        for (int slot = 0; slot < oxprefs::kStyleSlots; ++slot) {
            style.DisplayFonts[slot].font.setFamily(slotFamily(slot));
            // A negative height is the character height in pixels, so slot 5 gives a pixel size of
            // exactly 15, which the kind test checks as 10 + slot.
            style.DisplayFonts[slot].setHeight(-(10 + slot));
            style.DisplayFonts[slot].color = quint32(0x10 + slot);  // text: dark red shades
            // The largest red part is 0x20 * 7 = 0xE0, which still fits in the low byte and does
            // not spill into green.
            style.DisplayColors[slot] =
                quint32(0x00FF0000 | (0x20 * slot));  // blue with a red part
        }
    }
    // These faces need not be installed, because QFont::family() returns the family that was asked
    // for, not the one used in its place.
    static QString slotFamily(int slot) { return QString("Slot Face %1").arg(slot); }

    oxprefs::DisplayStyle style = oxprefs::CreateDisplayStyle();
};

// The slot whose face `w` shows, or -1.
int fontSlot(const QWidget* w) {
    // Looks for the requested family name, so a widget with another font, including the
    // application's, gives -1.
    for (int slot = 0; slot < oxprefs::kStyleSlots; ++slot)
        if (w->font().family() == QString("Slot Face %1").arg(slot)) return slot;
    return -1;
}

struct KindCase {
    const char* name;
    // A function rather than a ready widget: the table is built during static initialization,
    // before there is a QApplication, and widgets and pixmaps need one. The widget is created
    // under `parent`, which deletes it.
    std::function<QWidget*(QWidget* parent)> make;
    int slot;                        // -1: left alone
    QPalette::ColorRole text;        // role of the text colour
    QPalette::ColorRole background;  // role of the slot's colour; NoRole: not coloured
};

QWidget* withKind(QWidget* w, const char* kind) {
    // The property has to be set before the style is applied, since that is when it is read. The
    // widget is returned so that creating and marking it fit in one expression.
    w->setProperty("oxKind", kind);
    return w;
}

QIcon someIcon() {
    // A filled pixmap makes the icon non-null; the presence of an icon is what decides whether a
    // tool button is styled.
    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::green);
    return QIcon(pixmap);
}

// A declared kind goes before the widget class: a list widget marked "FileList" takes slot 4
// instead of 6, and a combo box marked "DriveCombo" takes 3 instead of 1. It also works on a plain
// QWidget, which has no slot by class. An unknown kind such as "Gauge" falls back to the class, so
// the edit field still takes slot 3.
const KindCase kKindCases[] = {
    {"label", [](QWidget* p) { return new QLabel("Name", p); }, 5, QPalette::WindowText,
     QPalette::NoRole},
    {"push button", [](QWidget* p) { return new QPushButton("OK", p); }, 0, QPalette::ButtonText,
     QPalette::Button},
    {"tool button with an icon",
     [](QWidget* p) {
         auto* b = new QToolButton(p);
         b->setIcon(someIcon());
         return b;
     },
     0, QPalette::ButtonText, QPalette::Button},
    {"tool button without an icon", [](QWidget* p) { return new QToolButton(p); }, -1,
     QPalette::ButtonText, QPalette::NoRole},
    {"list widget", [](QWidget* p) { return new QListWidget(p); }, 6, QPalette::Text,
     QPalette::Base},
    {"list view", [](QWidget* p) { return new QListView(p); }, 6, QPalette::Text, QPalette::Base},
    {"edit field", [](QWidget* p) { return new QLineEdit(p); }, 3, QPalette::Text, QPalette::Base},
    {"combo box", [](QWidget* p) { return new QComboBox(p); }, 1, QPalette::Text, QPalette::Base},
    {"file list on a list widget",
     [](QWidget* p) { return withKind(new QListWidget(p), "FileList"); }, 4, QPalette::Text,
     QPalette::Base},
    {"file list on a plain widget", [](QWidget* p) { return withKind(new QWidget(p), "FileList"); },
     4, QPalette::Text, QPalette::Base},
    {"directory list on a list view",
     [](QWidget* p) { return withKind(new QListView(p), "DirectoryList"); }, 2, QPalette::Text,
     QPalette::Base},
    {"drive combo on a combo box",
     [](QWidget* p) { return withKind(new QComboBox(p), "DriveCombo"); }, 3, QPalette::Text,
     QPalette::Base},
    {"filter combo on a plain widget",
     [](QWidget* p) { return withKind(new QWidget(p), "FilterCombo"); }, 1, QPalette::Text,
     QPalette::Base},
    {"check box", [](QWidget* p) { return new QCheckBox("Check", p); }, -1, QPalette::WindowText,
     QPalette::NoRole},
    {"unknown declared kind on an edit field",
     [](QWidget* p) { return withKind(new QLineEdit(p), "Gauge"); }, 3, QPalette::Text,
     QPalette::Base},
};

TEST_F(DisplayStyleTest, EachKindTakesItsSlotsFontAndColours) {
    for (const KindCase& c : kKindCases) {
        SCOPED_TRACE(c.name);
        // A new form for each case keeps one widget's styling from reaching the next.
        QWidget form;
        QWidget* w = c.make(&form);
        // Taken before the style is applied, as the reference for what must stay unchanged.
        const QPalette before = w->palette();
        ApplyDisplayStyle(&form, style);
        EXPECT_EQ(fontSlot(w), c.slot);
        if (c.slot < 0) {
            // For a widget without a slot the whole palette is compared, so a change in a role the
            // table does not name is caught too.
            EXPECT_EQ(w->palette(), before);
            continue;
        }
        EXPECT_EQ(w->font().pixelSize(), 10 + c.slot);
        EXPECT_EQ(w->palette().color(QPalette::Active, c.text),
                  colorFromValue(style.DisplayFonts[c.slot].color));
        // Labels take a font and text colour but no background, so the roles that carry the slot
        // colour elsewhere must be as they were.
        if (c.background == QPalette::NoRole) {
            EXPECT_EQ(w->palette().color(QPalette::Base), before.color(QPalette::Base));
            EXPECT_EQ(w->palette().color(QPalette::Button), before.color(QPalette::Button));
        } else {
            EXPECT_EQ(w->palette().color(c.background),
                      colorFromValue(style.DisplayColors[c.slot]));
        }
    }
}

// Widgets that paint no background of their own are filled, or the colour would not show.
TEST_F(DisplayStyleTest, ColourShowsOnScreen) {
    QWidget form;
    form.resize(200, 200);
    auto* edit = new QLineEdit(&form);
    edit->setGeometry(0, 0, 100, 30);
    auto* combo = new QComboBox(&form);  // no edit field: painted like a button
    combo->addItem("x");
    combo->setGeometry(0, 40, 100, 30);
    QWidget* drives = withKind(new QWidget(&form), "DriveCombo");
    drives->setGeometry(0, 80, 100, 30);
    // Slot 3 serves both the edit field and the drive combo, so this one value has to turn up at
    // two places in the picture.
    style.DisplayColors[3] = 0x000000FF;  // red
    style.DisplayColors[1] = 0x0000FF00;  // green
    ApplyDisplayStyle(&form, style);
    // grab() renders the form with its children off screen, so the form need not be shown.
    const QImage shot = form.grab().toImage();
    // The middle of the edit field, which covers y 0 to 30.
    EXPECT_EQ(shot.pixelColor(50, 15), QColor(Qt::red));
    // The middle of the plain widget, which covers y 80 to 110. A bare QWidget does not paint its
    // palette colour unless told to, so this pixel proves the fill.
    EXPECT_EQ(shot.pixelColor(50, 95), QColor(Qt::red));
    // The button face of a combo box is shaded from its colour; green must dominate.
    const QColor face = shot.pixelColor(20, 55);
    // A margin of 60 leaves room for the shading of the widget style while still ruling out a grey
    // or blue face.
    EXPECT_GT(face.green(), face.red() + 60) << face.name().toStdString();
    EXPECT_GT(face.green(), face.blue() + 60) << face.name().toStdString();
}

TEST_F(DisplayStyleTest, ControlsAreStyledAsDeepAsTheyAreNested) {
    QWidget form;
    auto* panel = new QFrame(&form);
    auto* group = new QGroupBox("Group", panel);
    auto* inner = new QFrame(group);
    // The edit field lies four levels below the form, so styling direct children alone would miss
    // it.
    auto* edit = new QLineEdit(inner);
    auto* button = new QPushButton("Go", panel);
    ApplyDisplayStyle(&form, style);
    EXPECT_EQ(fontSlot(edit), 3);
    EXPECT_EQ(edit->palette().color(QPalette::Base), colorFromValue(style.DisplayColors[3]));
    EXPECT_EQ(fontSlot(button), 0);
    // Containers themselves are no kind and keep their own look.
    EXPECT_EQ(fontSlot(panel), -1);
    EXPECT_EQ(fontSlot(group), -1);
}

// A combo box's own edit field and a list's viewport are parts of one control, not controls.
TEST_F(DisplayStyleTest, PartsOfAControlFollowTheControl) {
    QWidget form;
    auto* combo = new QComboBox(&form);
    // Making the combo box editable creates a QLineEdit inside it. Judged by its class that field
    // would take slot 3; it has to show slot 1 with the rest of the combo box.
    combo->setEditable(true);
    auto* list = new QListWidget(&form);
    ApplyDisplayStyle(&form, style);
    EXPECT_EQ(fontSlot(combo->lineEdit()), 1);
    EXPECT_EQ(combo->lineEdit()->palette().color(QPalette::Base),
              colorFromValue(style.DisplayColors[1]));
    // The viewport is the child widget on which a list draws its items, so it has to show the
    // list's font.
    EXPECT_EQ(fontSlot(list->viewport()), 6);
}

TEST_F(DisplayStyleTest, DriveComboKeepsTheEditBoxColour) {
    QWidget form;
    auto* combo = new QComboBox(&form);
    // Both widgets are QComboBox objects; the property alone makes them take different slots.
    QWidget* drives = withKind(new QComboBox(&form), "DriveCombo");
    ApplyDisplayStyle(&form, style);
    const QColor editColour = colorFromValue(style.DisplayColors[3]);
    // An ASSERT, because the comparisons below mean nothing if the drive combo did not start with
    // the colour of slot 3.
    ASSERT_EQ(drives->palette().color(QPalette::Base), editColour);

    // 0x00008000 has 0x80 in the green byte, which is QColor(0, 128, 0).
    style.DisplayColors[1] = 0x00008000;  // "Combo Boxes"
    // Applying the same style object again has to pick up the changed value, as a preferences
    // dialog relies on.
    ApplyDisplayStyle(&form, style);
    EXPECT_EQ(combo->palette().color(QPalette::Base), QColor(0, 128, 0));
    EXPECT_EQ(drives->palette().color(QPalette::Base), editColour);

    // 0x80 in the low byte is red, hence QColor(128, 0, 0). Now the drive combo has to change and
    // the ordinary one to stay.
    style.DisplayColors[3] = 0x00000080;  // "Edit Boxes"
    ApplyDisplayStyle(&form, style);
    EXPECT_EQ(drives->palette().color(QPalette::Base), QColor(128, 0, 0));
    EXPECT_EQ(combo->palette().color(QPalette::Base), QColor(0, 128, 0));
}

// Dialogs owned by a window and the image windows of the frame's client area keep the style
// they were created with.
TEST_F(DisplayStyleTest, WindowsOfTheirOwnAreLeftAlone) {
    QWidget form;
    // A QDialog with a parent is the form's child for ownership, yet still a window of its own, so
    // a walk through the children meets it and has to stop there.
    auto* dialog = new QDialog(&form);
    auto* dialogEdit = new QLineEdit(dialog);
    auto* area = new QMdiArea(&form);
    auto* content = new QWidget;
    auto* imageEdit = new QLineEdit(content);
    // The content has no parent until here; the area wraps it in a subwindow and takes it over.
    area->addSubWindow(content);
    auto* formEdit = new QLineEdit(&form);
    ApplyDisplayStyle(&form, style);
    // Shows that the style was applied at all; without it the two checks below would also pass if
    // nothing had happened.
    EXPECT_EQ(fontSlot(formEdit), 3);
    EXPECT_EQ(fontSlot(dialogEdit), -1);
    EXPECT_EQ(fontSlot(imageEdit), -1);
}

TEST_F(DisplayStyleTest, TildeInALabelBreaksTheLine) {
    QWidget form;
    auto* label = new QLabel("First~Second", &form);
    label->adjustSize();
    // The height before styling, while the tilde is still ordinary text and the label has one
    // line.
    const int oneLine = label->height();
    ApplyDisplayStyle(&form, style);
    EXPECT_EQ(label->text(), "First\nSecond");
    // A self-sizing label measures again: two lines of the new font.
    const QFontMetrics metrics(label->font());
    EXPECT_GE(label->height(), 2 * metrics.height());
    EXPECT_GT(label->height(), oneLine);
    // If the tilde had merely been removed, the label would be at least as wide as the two words
    // joined; it has to be narrower.
    EXPECT_LT(label->width(), metrics.horizontalAdvance("FirstSecond"));

    // Added after the first pass, so the second pass also meets a label whose tilde has already
    // been replaced.
    auto* rich = new QLabel("<b>First</b>~Second", &form);
    ApplyDisplayStyle(&form, style);
    // In rich text a newline counts as plain white space and would not break the line, so the
    // tilde becomes a tag there.
    EXPECT_EQ(rich->text(), "<b>First</b><br>Second");
}

TEST_F(DisplayStyleTest, LabelThatDoesNotSizeItselfWrapsInstead) {
    QWidget form;
    auto* label = new QLabel("Some words~More", &form);
    // The property marks a label whose size belongs to the layout of the form, not to its text.
    label->setProperty("autoSize", false);
    label->setGeometry(5, 5, 40, 60);
    ApplyDisplayStyle(&form, style);
    EXPECT_TRUE(label->wordWrap());
    // Neither the longer text nor the new font may change the place or size given above; wrapping
    // makes the text fit the width instead.
    EXPECT_EQ(label->geometry(), QRect(5, 5, 40, 60));
    EXPECT_EQ(label->text(), "Some words\nMore");
}

TEST(DisplayStyleTables, StartValues) {
    const oxprefs::DisplayStyle style = oxprefs::CreateDisplayStyle();
    // The top bit marks a system colour. Slot 0, the buttons, starts with a different one from the
    // other seven slots.
    EXPECT_EQ(style.DisplayColors[0], 0x8000000Fu);
    for (int slot = 1; slot < oxprefs::kStyleSlots; ++slot)
        EXPECT_EQ(style.DisplayColors[slot], 0x80000005u);
    for (const oxprefs::StyleFont& font : style.DisplayFonts) {
        EXPECT_EQ(font.font.family(), QApplication::font().family());
        EXPECT_EQ(font.size(), qRound(QApplication::font().pointSizeF()));
        // Pitch 0 is the start value, distinct from the 1 and 2 that setPitch is given elsewhere.
        EXPECT_EQ(font.pitch, 0);
        EXPECT_FALSE(font.font.bold());
    }
}

TEST(DisplayStyleColours, PlainValuesKeepRedInTheLowByte) {
    const struct {
        quint32 value;
        QColor colour;
    } cases[] = {
        {0x000000FF, QColor(255, 0, 0)}, {0x0000FF00, QColor(0, 255, 0)},
        {0x00FF0000, QColor(0, 0, 255)}, {0x00123456, QColor(0x56, 0x34, 0x12)},
        {0x00000000, QColor(0, 0, 0)},   {0x02FFFFFF, QColor(255, 255, 255)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(colorFromValue(c.value), c.colour);
        // The way back yields three colour bytes with a zero top byte, so 0x02FFFFFF returns as
        // 0x00FFFFFF.
        EXPECT_EQ(oxprefs::colorValue(c.colour), c.value & 0x00FFFFFF);
    }
}

TEST(DisplayStyleColours, SystemValuesComeFromTheApplicationPalette) {
    QPalette palette = QApplication::palette();
    // Colours of their own for the roles, so that a mix-up cannot pass by chance.
    const QPalette::ColorRole roles[] = {QPalette::Base,       QPalette::Text, QPalette::Button,
                                         QPalette::ButtonText, QPalette::Dark, QPalette::Highlight};
    int shade = 10;
    // The shade grows before each use, so the six roles get the red values 40, 70, 100, 130, 160
    // and 190.
    for (QPalette::ColorRole role : roles) palette.setColor(role, QColor(shade += 30, 5, 5));
    // The palette belongs to the whole application and has to be put back at the end, or later
    // tests would run with these colours. The checks in between are EXPECTs, which do not leave
    // the test early.
    const QPalette saved = QApplication::palette();
    QApplication::setPalette(palette);
    const struct {
        quint32 value;
        QPalette::ColorRole role;
    } cases[] = {
        {0x80000005, QPalette::Base},   {0x80000008, QPalette::Text},
        {0x8000000F, QPalette::Button}, {0x80000012, QPalette::ButtonText},
        {0x8000000C, QPalette::Dark},   {0x8000000D, QPalette::Highlight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(colorFromValue(c.value), palette.color(QPalette::Active, c.role));
    }
    // Indices that name no system colour give black.
    EXPECT_EQ(colorFromValue(0x80000019), QColor(Qt::black));
    EXPECT_EQ(colorFromValue(0x800000FF), QColor(Qt::black));
    QApplication::setPalette(saved);
}

TEST(DisplayStyleFonts, HeightsAndSizesFollowTheWindowsRule) {
    oxprefs::StyleFont font = oxprefs::CreateDisplayStyle().DisplayFonts[0];
    // Sizes are in points, 72 to the inch, and heights in pixels, so the expected numbers depend
    // on the screen.
    const int ppi = oxprefs::screenPixelsPerInch();

    // At 96 pixels per inch, 20 pixels are 20 * 72 / 96 = 15 points.
    font.setHeight(-20);  // character height in pixels
    EXPECT_EQ(font.font.pixelSize(), 20);
    EXPECT_EQ(font.height(), -20);
    EXPECT_EQ(font.size(), qRound(20.0 * 72 / ppi));

    // Setting a size replaces the height set before. At 96 pixels per inch, 12 points give 12 * 96
    // / 72 = 16, reported as -16 because it is a character height.
    font.setSize(12);  // the size set last wins
    EXPECT_EQ(font.font.pointSize(), 12);
    EXPECT_EQ(font.size(), 12);
    EXPECT_EQ(font.height(), -qRound(12.0 * ppi / 72));

    font.setHeight(30);  // cell height: leading included
    const int cell = QFontMetrics(font.font).height();
    // Pixel sizes are whole numbers and a font's cell does not grow evenly with them, so the
    // wanted height may be missed slightly.
    EXPECT_NEAR(cell, 30, 2);
    // The cell includes the leading, so the character size that fills 30 pixels is smaller than
    // 30.
    EXPECT_LT(font.font.pixelSize(), 30);

    font.setHeight(0);  // the default height
    EXPECT_EQ(font.size(), qRound(QApplication::font().pointSizeF()));

    // Values from a file edited by hand are held within reach of the conversions.
    font.setHeight(std::numeric_limits<int>::min());
    EXPECT_EQ(font.height(), -10000);
    font.setSize(std::numeric_limits<int>::max());
    EXPECT_EQ(font.size(), 10000);
    // A size far below zero must still end as a positive pixel size, since QFont does not accept
    // zero or less.
    font.setSize(std::numeric_limits<int>::min());
    EXPECT_GT(font.font.pixelSize(), 0);

    // Pitch is kept twice, as a number and as the QFont flag, and setPitch has to move both: 2
    // sets the flag, 1 clears it.
    font.setPitch(2);
    EXPECT_TRUE(font.font.fixedPitch());
    font.setPitch(1);
    EXPECT_FALSE(font.font.fixedPitch());
    EXPECT_EQ(font.pitch, 1);
}

}  // namespace
