// The preferences dialog: its controls, what they show of the defaults at creation, what each
// change makes of the defaults and tells the engine, how it closes, and the frame hidden while
// it is minimized.
#include "prefs/pref_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <vector>

#include "core/engine.h"
#include "im_api.h"
#include "platform/message_seam.h"
#include "prefs/display_style.h"

namespace {

using oxprefs::PrefDefaults;
using oxprefs::TPrefForm;

// One bit for each view attribute. Together they make 31, the value the fixture starts with.
constexpr int kScrollBars = 1, kProgressive = 2, kAntiAlias = 4, kFast = 8, kDither = 16;
// The sum of the seven bits in the table below, 1 + 2 + 4 + ... + 64.
constexpr int kAllSuspend = 127;

struct SuspendBox {
    // The object name of the check box, by which the tests find it in the form.
    const char* box;
    int bit;
};
// Listed by bit value, which is neither the order on screen nor the tab order.
constexpr SuspendBox kSuspendBoxes[] = {{"SUSPEND_KEY", 1},           {"SUSPEND_MOUSE_MOVE", 2},
                                        {"SUSPEND_MOUSE_BUTTONS", 4}, {"SUSPEND_POSTMSG", 8},
                                        {"SUSPEND_TIMER", 16},        {"SUSPEND_PAINT", 32},
                                        {"SUSPEND_SEND_MSG", 64}};

unsigned engineMask() {
    // Read from the engine itself, so a check against it shows that the dialog passed the mask on
    // and did not merely store it.
    return oxim::Engine::instance().suspendMask();
}

// Chooses item `index` of a closed drop-down list with the arrow keys, as a user can; every step
// is a choice of its own.
void pick(QComboBox* combo, int index) {
    while (combo->currentIndex() < index) QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > index) QTest::keyClick(combo, Qt::Key_Up);
}

void toggle(QCheckBox* box) {
    // The space key makes a real click, as a user would, so handlers that wait for a click run
    // too; setChecked() would not emit one.
    QTest::keyClick(box, Qt::Key_Space);
}

class PrefFormTest : public ::testing::Test {
  protected:
    void SetUp() override {
        frame.resize(300, 200);
        frame.show();
        // The engine is one shared instance and keeps its mask from test to test, so each test
        // starts from a known value.
        IM_SetSuspendMask(0);
    }
    // The `run` helper clears its hook itself; this covers a test that ends before that.
    void TearDown() override { oxplatform::setModalHook(nullptr); }

    std::unique_ptr<TPrefForm> make() {
        TPrefForm::Hooks hooks;
        // Both hooks store copies of what was reported, so the tests can compare earlier reports
        // after `defaults` has moved on.
        hooks.changed = [this](const PrefDefaults& d) { changes.push_back(d); };
        hooks.closing = [this](const PrefDefaults& d) { closings.push_back(d); };
        // The form edits the fixture's `defaults` in place, so tests set them before calling
        // make() and read the result from the same variable. The hooks capture the fixture, so the
        // form must be gone before it.
        auto form = std::make_unique<TPrefForm>(defaults, style, &frame, std::move(hooks));
        return form;
    }
    // Runs the dialog modally through the seam with `drive` acting once it shows; answers
    // whether the run had ended by then.
    bool run(TPrefForm& form, const std::function<void()>& drive) {
        bool ended = true;
        // The lambda holds references to this function's locals, which is why it is removed again
        // as soon as the run is over.
        oxplatform::setModalHook([&](QDialog*) {
            drive();
            // Still visible after `drive` means that the action did not close the dialog. That is
            // noted for the caller, and the dialog is ended by force so that the modal run returns
            // and the test can fail instead of hanging.
            if (form.isVisible()) {
                ended = false;
                form.done(QDialog::Rejected);
            }
        });
        oxplatform::runModal(&form);
        oxplatform::setModalHook(nullptr);
        return ended;
    }

    // Fit code 0, centred both ways, all five attribute bits and all seven suspend bits: the case
    // in which each check box is ticked.
    PrefDefaults defaults{0, oxim::IM_ALIGNH_CENTER, oxim::IM_ALIGNV_CENTER, 31, kAllSuspend};
    oxprefs::DisplayStyle style = oxprefs::CreateDisplayStyle();
    QMainWindow frame;
    // One entry per report: `changes` for each time the form announces new defaults, `closings`
    // for each time it closes.
    std::vector<PrefDefaults> changes, closings;
};

struct ControlCase {
    const char* name;
    const char* parent;  // object name of its group, or "PrefForm"
    QString caption;     // check boxes, buttons, group titles, labels
    QStringList items;   // drop-down lists
    // A y of -1 leaves the height unchecked; it is used for the labels, which are compared with
    // their lists instead.
    QPoint at;
    int width;  // 0: not fixed
};

TEST_F(PrefFormTest, ControlsHaveTheirCaptionsItemsAndPlaces) {
    auto form = make();
    EXPECT_EQ(form->windowTitle(), "Orvex' for Windows Image File Viewer Preferences");
    EXPECT_EQ(form->size(), QSize(480, 311));
    // Equal limits mean that the user cannot resize the window.
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // On a screen of 800 x 600 this is (160, 144), the second value rounded down from 144.5.
    EXPECT_EQ(form->pos(), QPoint((screen.width() - 480) / 2, (screen.height() - 311) / 2));

    // clang-format off
    const ControlCase cases[] = {
        {"GroupBox2", "PrefForm", "Default Alignment:", {}, {8, 8}, 217},
        {"ComboBox3", "GroupBox2", "", {"Align Left", "Align Center", "Align Right"}, {96, 20}, 105},
        {"Label1", "GroupBox2", "Horizontal:", {}, {16, -1}, 0},
        {"ComboBox4", "GroupBox2", "", {"Align Top", "Align Center", "Align Bottom"}, {96, 46}, 105},
        {"Label2", "GroupBox2", "Vertical:", {}, {16, -1}, 0},
        {"GroupBox4", "PrefForm", "Default Scaling:", {}, {8, 88}, 217},
        {"ScalingAttributes", "GroupBox4", "",
         {"Shrink to Fit", "Grow to Fit", "Stretch to Fit", "Fit to Sides", "Fit to Height"},
         {96, 24}, 105},
        {"Label3", "GroupBox4", "View:", {}, {16, -1}, 0},
        {"GroupBox1", "PrefForm", "Default View Options:", {}, {240, 8}, 233},
        {"Dither1", "GroupBox1", "",
         {"No Dithering", "Normal Dithering Algorithm", "High Quality Dithering Algorithm"},
         {16, 20}, 201},
        {"ANTI_ALIAS", "GroupBox1", "Enable Anti-Aliasing", {}, {16, 56}, 0},
        {"VIEW_SCROLLBARS", "GroupBox1", "Enable Scrollbars", {}, {16, 82}, 0},
        {"VIEW_PROGRESSIVE", "GroupBox1", "View Durring Decode", {}, {16, 108}, 0},
        {"GroupBox3", "PrefForm", "Suspend Decode/Display On:", {}, {8, 156}, 465},
        {"SUSPEND_KEY", "GroupBox3", "Keyboard Events", {}, {8, 20}, 0},
        {"SUSPEND_MOUSE_MOVE", "GroupBox3", "Mouse Move Events", {}, {8, 43}, 0},
        {"SUSPEND_MOUSE_BUTTONS", "GroupBox3", "Mouse Button Events", {}, {8, 66}, 0},
        {"SUSPEND_TIMER", "GroupBox3", "Timer Events", {}, {8, 88}, 0},
        {"SUSPEND_POSTMSG", "GroupBox3", "Post Message Events", {}, {240, 20}, 0},
        {"SUSPEND_SEND_MSG", "GroupBox3", "Send Message Events", {}, {240, 43}, 0},
        {"SUSPEND_PAINT", "GroupBox3", "Paint Events", {}, {240, 66}, 0},
        {"BitBtn1", "PrefForm", "Ok", {}, {195, 276}, 89},
    };
    // clang-format on
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* w = form->findChild<QWidget*>(c.name);
        // An ASSERT, since the lines below dereference the widget.
        ASSERT_NE(w, nullptr);
        // Positions are relative to the parent, so the coordinates in the table have a meaning
        // just together with the right group.
        EXPECT_EQ(w->parentWidget()->objectName(), c.parent);
        EXPECT_EQ(w->x(), c.at.x());
        if (c.at.y() >= 0) {
            EXPECT_EQ(w->y(), c.at.y());
        }
        if (c.width) {
            EXPECT_EQ(w->width(), c.width);
        }
        if (auto* group = qobject_cast<QGroupBox*>(w)) {
            EXPECT_EQ(group->title(), c.caption);
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            EXPECT_EQ(button->text(), c.caption);
        } else if (auto* text = qobject_cast<QLabel*>(w)) {
            EXPECT_EQ(text->text(), c.caption);
        }
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            QStringList items;
            for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
            EXPECT_EQ(items, c.items);
            // A plain drop-down list: the user can choose an item but not type one.
            EXPECT_FALSE(combo->isEditable());
        }
    }
    // Each label stands level with its list, inside the group.
    EXPECT_NEAR(form->Label1->geometry().center().y(), form->ComboBox3->geometry().center().y(), 1);
    EXPECT_EQ(form->BitBtn1->size(), QSize(89, 33));
    EXPECT_TRUE(form->BitBtn1->isDefault());

    form->show();
    // A focus widget exists just while a window of the application is active, so the check below
    // has to wait for that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_EQ(QApplication::focusWidget(), form->BitBtn1);
    // The controls follow in the tab order of their groups.
    QStringList order;
    // The focus chain is a ring. The walk starts behind the Ok button and ends on reaching it
    // again, which puts "BitBtn1" last in the list.
    QWidget* w = form->BitBtn1;
    do {
        w = w->nextInFocusChain();
        // The chain also contains widgets that Tab skips, such as labels, and unnamed parts inside
        // controls; both are left out. The & binds tighter than the &&, so the first half tests
        // the Tab bit of the policy.
        if (w->focusPolicy() & Qt::TabFocus && !w->objectName().isEmpty()) order << w->objectName();
    } while (w != form->BitBtn1);
    EXPECT_EQ(order,
              (QStringList{"ComboBox3", "ComboBox4", "ScalingAttributes", "Dither1", "ANTI_ALIAS",
                           "VIEW_SCROLLBARS", "VIEW_PROGRESSIVE", "SUSPEND_KEY",
                           "SUSPEND_MOUSE_MOVE", "SUSPEND_MOUSE_BUTTONS", "SUSPEND_TIMER",
                           "SUSPEND_POSTMSG", "SUSPEND_SEND_MSG", "SUSPEND_PAINT", "BitBtn1"}));
}

TEST_F(PrefFormTest, TheDialogIsStyledAtCreation) {
    // The fonts are set before make(), because the style is applied once, during creation.
    style.DisplayFonts[oxprefs::kLabelsSlot].font.setFamily("DejaVu Serif");
    style.DisplayFonts[oxprefs::kComboBoxesSlot].font.setFamily("DejaVu Sans Mono");
    // Large enough to outgrow an ordinary drop-down list, for the height check at the end.
    style.DisplayFonts[oxprefs::kComboBoxesSlot].setSize(20);
    style.DisplayFonts[oxprefs::kButtonsSlot].font.setFamily("DejaVu Sans Mono");
    auto form = make();
    EXPECT_EQ(form->Label1->font().family(), "DejaVu Serif");
    EXPECT_EQ(form->ScalingAttributes->font().family(), "DejaVu Sans Mono");
    EXPECT_EQ(form->BitBtn1->font().family(), "DejaVu Sans Mono");
    // A larger list font makes the lists taller, not cut off.
    EXPECT_GE(form->Dither1->height(), form->Dither1->sizeHint().height());
}

struct CreationCase {
    const char* name;
    PrefDefaults given;
    // The expected current index of each list; -1 means that no item is selected.
    int scaleItem, horizontalItem, verticalItem, ditherItem;
    bool antiAlias, scrollBars, progressive;
};

// A fit code is the negative of its item index: -3 shows item 3. Neither 150 nor -5 matches an
// item, so the list shows none. The dithering item comes from two bits: kDither with kFast gives
// 1, kDither alone gives 2, and without kDither the item is 0 even if kFast is set.
TEST_F(PrefFormTest, CreationShowsTheDefaults) {
    using namespace oxim;
    // clang-format off
    const CreationCase cases[] = {
        {"every default", {0, IM_ALIGNH_CENTER, IM_ALIGNV_CENTER, 31, 127}, 0, 1, 1, 1, true, true,
         true},
        {"grow, left, top, high quality",
         {-1, IM_ALIGNH_LEFT, IM_ALIGNV_TOP, kDither | kScrollBars, 0}, 1, 0, 0, 2, false, true,
         false},
        {"stretch, right, bottom, no dithering", {-2, IM_ALIGNH_RIGHT, IM_ALIGNV_BOTTOM, 0, 0}, 2,
         2, 2, 0, false, false, false},
        {"fit to sides", {-3, IM_ALIGNH_CENTER, IM_ALIGNV_CENTER, kProgressive, 0}, 3, 1, 1, 0,
         false, false, true},
        {"fit to height", {-4, IM_ALIGNH_CENTER, IM_ALIGNV_CENTER, kAntiAlias, 0}, 4, 1, 1, 0, true,
         false, false},
        {"fast without dithering on shows none",
         {0, IM_ALIGNH_CENTER, IM_ALIGNV_CENTER, kFast, 0}, 0, 1, 1, 0, false, false, false},
        {"a percentage selects no scaling", {150, IM_ALIGNH_CENTER, IM_ALIGNV_CENTER, 31, 0}, -1, 1,
         1, 1, true, true, true},
        {"a growing code out of range selects none", {-5, IM_ALIGNH_CENTER, IM_ALIGNV_CENTER, 0, 0},
         -1, 1, 1, 0, false, false, false},
    };
    // clang-format on
    for (const CreationCase& c : cases) {
        SCOPED_TRACE(c.name);
        // make() hands this variable to the form, so each case is put into it first.
        defaults = c.given;
        changes.clear();
        auto form = make();
        EXPECT_EQ(form->ScalingAttributes->currentIndex(), c.scaleItem);
        EXPECT_EQ(form->ComboBox3->currentIndex(), c.horizontalItem);
        EXPECT_EQ(form->ComboBox4->currentIndex(), c.verticalItem);
        EXPECT_EQ(form->Dither1->currentIndex(), c.ditherItem);
        EXPECT_EQ(form->ANTI_ALIAS->isChecked(), c.antiAlias);
        EXPECT_EQ(form->VIEW_SCROLLBARS->isChecked(), c.scrollBars);
        EXPECT_EQ(form->VIEW_PROGRESSIVE->isChecked(), c.progressive);
        // Showing the defaults changes none of them.
        EXPECT_EQ(defaults, c.given);
        // Creation may report the defaults, but a report must carry the values as they were given.
        for (const PrefDefaults& reported : changes) EXPECT_EQ(reported, c.given);
    }
}

TEST_F(PrefFormTest, SuspendBoxesShowTheMaskAndCreationTellsTheEngine) {
    // The last two masks, 73 and 54, complement each other, so each box is seen both ticked and
    // clear apart from the others.
    for (int mask : {0, 127, 1 | 8 | 64, 2 | 4 | 16 | 32}) {
        SCOPED_TRACE(mask);
        // The engine starts with the exact opposite of the mask. A match afterwards can therefore
        // come from the form alone.
        IM_SetSuspendMask(mask ^ 127);
        defaults.suspendMask = mask;
        auto form = make();
        EXPECT_EQ(engineMask(), unsigned(mask));
        EXPECT_EQ(defaults.suspendMask, mask);
        // The loading flag has to be off once creation is done, so that what the user does next
        // counts as a change.
        EXPECT_FALSE(form->PrefLoading);
        for (const auto& b : kSuspendBoxes)
            EXPECT_EQ(form->findChild<QCheckBox*>(b.box)->isChecked(), bool(mask & b.bit)) << b.box;
    }
}

TEST_F(PrefFormTest, OpeningAndClosingUntouchedKeepsEveryDefault) {
    // Values away from the fixture's defaults in every field: attributes 16 + 4 = 20 and suspend
    // mask 1 + 4 + 32 = 37. A field reset on the way would show.
    const PrefDefaults given{-2, oxim::IM_ALIGNH_RIGHT, oxim::IM_ALIGNV_TOP, kDither | kAntiAlias,
                             1 | 4 | 32};
    // Each way names the result the dialog should end with; the close button counts as a
    // rejection, yet it reports the defaults just as Ok does.
    const struct {
        const char* how;
        std::function<void(TPrefForm&)> close;
        int result;
    } ways[] = {
        {"Ok", [](TPrefForm& f) { QTest::mouseClick(f.BitBtn1, Qt::LeftButton); },
         QDialog::Accepted},
        {"Enter", [](TPrefForm& f) { QTest::keyClick(f.BitBtn1, Qt::Key_Return); },
         QDialog::Accepted},
        {"close button", [](TPrefForm& f) { f.close(); }, QDialog::Rejected},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        defaults = given;
        changes.clear();
        closings.clear();
        // A mask other than the given 37, so the engine check below proves that the form set it.
        IM_SetSuspendMask(kAllSuspend);
        auto form = make();
        // The action runs inside the modal loop; true means that it closed the dialog by itself.
        EXPECT_TRUE(run(*form, [&] { way.close(*form); }));
        EXPECT_EQ(form->result(), way.result);
        EXPECT_EQ(defaults, given);
        EXPECT_EQ(engineMask(), unsigned(given.suspendMask));
        // One report per closing, whichever way was taken. It is an ASSERT because the next line
        // reads the first entry.
        ASSERT_EQ(closings.size(), 1u);
        EXPECT_EQ(closings[0], given);
        for (const PrefDefaults& reported : changes) EXPECT_EQ(reported, given);
    }
}

TEST_F(PrefFormTest, ScalingItemsGiveFitCodes) {
    // A percentage matches no item, so the list starts empty and choosing item 0 is a real change.
    defaults.scale = 150;
    auto form = make();
    form->show();
    EXPECT_EQ(form->ScalingAttributes->currentIndex(), -1);
    pick(form->ScalingAttributes, 0);
    EXPECT_EQ(defaults.scale, 0);
    // From item 0 the first pick steps down through 1, 2 and 3 to 4, and the later ones go back up
    // one step at a time. Each item is thus reached from a neighbour, and its code replaces the
    // previous one: item 3 stores -3.
    for (int item : {4, 3, 2, 1, 0}) {
        pick(form->ScalingAttributes, item);
        EXPECT_EQ(defaults.scale, -item);
        ASSERT_FALSE(changes.empty());
        EXPECT_EQ(changes.back().scale, -item);
    }
}

TEST_F(PrefFormTest, AlignmentItemsStoreTheirCodesNotTheirIndexes) {
    auto form = make();
    form->show();
    // The form starts on item 1, so the order 0, 2, 1 makes each pick a real move; picking the
    // current item would send no key and report nothing.
    const struct {
        int item;
        oxim::TIM_ALignH horizontal;
        oxim::TIM_AlignV vertical;
    } cases[] = {{0, oxim::IM_ALIGNH_LEFT, oxim::IM_ALIGNV_TOP},
                 {2, oxim::IM_ALIGNH_RIGHT, oxim::IM_ALIGNV_BOTTOM},
                 {1, oxim::IM_ALIGNH_CENTER, oxim::IM_ALIGNV_CENTER}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        // Choosing in one list must leave the other direction alone, so the old value is kept for
        // comparison.
        const oxim::TIM_AlignV verticalBefore = defaults.alignV;
        pick(form->ComboBox3, c.item);
        EXPECT_EQ(defaults.alignH, c.horizontal);
        EXPECT_EQ(defaults.alignV, verticalBefore);
        pick(form->ComboBox4, c.item);
        EXPECT_EQ(defaults.alignV, c.vertical);
        EXPECT_EQ(defaults.alignH, c.horizontal);
        EXPECT_EQ(changes.back(), defaults);
    }
}

TEST_F(PrefFormTest, DitherChoicesSetBothBitsWhateverTheyWere) {
    const struct {
        const char* name;
        int before;
        // Picked one after another in the same form, so a later choice works on the bits left by
        // the earlier one.
        std::vector<int> items;  // chosen in turn
        int after;
    } cases[] = {
        {"normal after high quality", kScrollBars | kDither, {1}, kScrollBars | kFast | kDither},
        {"high quality, then normal", kFast | kDither, {2, 1}, kFast | kDither},
        {"high quality clears fast", kAntiAlias | kFast | kDither, {2}, kAntiAlias | kDither},
        {"none clears both", kProgressive | kFast | kDither, {0}, kProgressive},
        {"normal from fast alone", kFast, {1}, kFast | kDither},
        {"high quality from none", 0, {2}, kDither},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The bits before the choice also decide which item is shown. kFast | kDither shows item
        // 1; choosing 2 then leaves kDither alone, and going back to 1 sets kFast again.
        defaults.attributes = oxim::TAttributesSet(c.before);
        auto form = make();
        form->show();
        // From item 0 the way to 2 leads through 1, so "high quality from none" first sets both
        // bits and then has to clear kFast.
        for (int item : c.items) pick(form->Dither1, item);
        EXPECT_EQ(defaults.attributes, c.after);
        EXPECT_EQ(changes.back().attributes, c.after);
    }
}

TEST_F(PrefFormTest, ViewOptionBoxesSetOnlyTheirBits) {
    const struct {
        const char* box;
        int bit;
    } cases[] = {{"ANTI_ALIAS", kAntiAlias},
                 {"VIEW_SCROLLBARS", kScrollBars},
                 {"VIEW_PROGRESSIVE", kProgressive}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        // With all bits set, a handler that cleared a neighbouring bit would be noticed: for
        // ANTI_ALIAS the result has to be 31 - 4 = 27.
        defaults.attributes = 31;
        auto form = make();
        form->show();
        auto* box = form->findChild<QCheckBox*>(c.box);
        toggle(box);
        EXPECT_FALSE(box->isChecked());
        EXPECT_EQ(defaults.attributes, 31 - c.bit);
        EXPECT_EQ(changes.back().attributes, 31 - c.bit);
        toggle(box);
        // The second click has to restore the full set, which shows that setting the bit works as
        // well as clearing it.
        EXPECT_EQ(defaults.attributes, 31);
    }
}

TEST_F(PrefFormTest, SuspendBoxesChangeTheirBitsAndTellTheEngineAtOnce) {
    for (const auto& c : kSuspendBoxes) {
        SCOPED_TRACE(c.box);
        // Set again for each box, since the form of the round before wrote to the same variable.
        defaults.suspendMask = kAllSuspend;
        auto form = make();
        form->show();
        auto* box = form->findChild<QCheckBox*>(c.box);
        toggle(box);
        EXPECT_EQ(defaults.suspendMask, kAllSuspend - c.bit);
        // Checked while the dialog is still open: the engine follows the click itself and does not
        // wait for Ok. For SUSPEND_TIMER the mask is 127 - 16 = 111.
        EXPECT_EQ(engineMask(), unsigned(kAllSuspend - c.bit));
        EXPECT_EQ(changes.back().suspendMask, kAllSuspend - c.bit);
        toggle(box);
        EXPECT_EQ(defaults.suspendMask, kAllSuspend);
        EXPECT_EQ(engineMask(), unsigned(kAllSuspend));
    }
}

// The handler runs with the box as it is; a box that already agrees with the mask changes
// nothing, and the engine is told the mask all the same.
TEST_F(PrefFormTest, ABoxThatAgreesWithTheMaskChangesNothing) {
    // Mask 9: the boxes for keyboard and post message events are ticked and the timer box is
    // clear, so the loop covers both states.
    defaults.suspendMask = 1 | 8;
    auto form = make();
    ASSERT_TRUE(form->SUSPEND_KEY->isChecked());
    ASSERT_FALSE(form->SUSPEND_TIMER->isChecked());
    for (QCheckBox* box : {form->SUSPEND_KEY, form->SUSPEND_TIMER, form->SUSPEND_POSTMSG}) {
        SCOPED_TRACE(box->objectName().toStdString());
        // Clearing the engine's mask makes it visible that the handler sends it again even when no
        // bit changes.
        IM_SetSuspendMask(0);
        // Called directly, without a click, because a click would first flip the box and end the
        // agreement.
        form->SuspendClick(box);
        EXPECT_EQ(defaults.suspendMask, 1 | 8);
        EXPECT_EQ(engineMask(), unsigned(1 | 8));
    }
}

TEST_F(PrefFormTest, MinimizingHidesTheFrameAndRestoringShowsIt) {
    auto form = make();
    // The steps run inside the modal loop, and the true result shows that the form closed itself
    // at the end.
    EXPECT_TRUE(run(*form, [&] {
        form->setWindowState(Qt::WindowMinimized);
        EXPECT_TRUE(frame.isHidden());
        form->setWindowState(Qt::WindowNoState);
        EXPECT_TRUE(frame.isVisible());
        // Closed while minimized, the dialog leaves no frame hidden behind it.
        form->setWindowState(Qt::WindowMinimized);
        EXPECT_TRUE(frame.isHidden());
        form->close();
    }));
    // Closing has to undo the hiding even though the window was never restored; otherwise the
    // program would be left running with no window to see.
    EXPECT_TRUE(frame.isVisible());
    // The visits to the minimized state are not closings, so the single report comes from close().
    EXPECT_EQ(closings.size(), 1u);
}

// A frame hidden for its own reasons stays hidden; the dialog shows only what it hid.
TEST_F(PrefFormTest, AFrameHiddenBeforeStaysHidden) {
    // Hidden before the form exists, so the form must tell this apart from having hidden the frame
    // itself.
    frame.hide();
    auto form = make();
    EXPECT_TRUE(run(*form, [&] {
        form->setWindowState(Qt::WindowMinimized);
        form->setWindowState(Qt::WindowNoState);
        // Restoring the dialog must not show the frame here, unlike in the test above.
        EXPECT_TRUE(frame.isHidden());
        form->close();
    }));
    // Closing takes its own path to showing the frame again, so the rule is checked once more
    // afterwards.
    EXPECT_TRUE(frame.isHidden());
}

}  // namespace
