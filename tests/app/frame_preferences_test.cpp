// The frame's "P&references ..." and "&Display ..." commands on the real frame: the dialogs run
// modally over it, change the settings at once, hand the defaults to the previews, restyle the
// frame and only the windows created after; the stored suspend mask and memory for pictures
// reach the engine at start-up; and every change survives the settings file into the next run.
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "app/titles.h"
#include "core/engine.h"
#include "frame_fixture.h"
#include "im_api.h"
#include "prefs/display_pref.h"
#include "prefs/display_style.h"
#include "prefs/font_color_box.h"
#include "prefs/pref_form.h"

namespace {

using oxprefs::TDisplayPref;
using oxprefs::TPrefForm;
using oxviewer::TImageView;

// The engine is one object for the whole process, so the mask outlives a frame and a test. Tests
// that check what start-up does set it to another value first.
unsigned engineMask() {
    return oxim::Engine::instance().suspendMask();
}

// Uses keys because setCurrentIndex() does not send the signals of a user's choice. Going from 0
// to 2 presses Down twice and passes through 1. The index must exist, or the loop would not end.
void pick(QComboBox* combo, int index) {
    while (combo->currentIndex() < index) QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > index) QTest::keyClick(combo, Qt::Key_Up);
}

// Flips the box, so the result depends on the state it was in: a box that starts ticked ends up
// clear.
void toggle(QCheckBox* box) {
    QTest::keyClick(box, Qt::Key_Space);
}

// Clears the selection first, so that a font or colour chosen next goes to this one name and not
// also to one selected earlier.
void selectOnly(TDisplayPref* dialog, const QString& name) {
    dialog->ColorLB->clearSelection();
    const auto found = dialog->ColorLB->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    // A list takes its mouse events on the viewport, and visualItemRect() is given in the
    // viewport's coordinates.
    QTest::mouseClick(dialog->ColorLB->viewport(), Qt::LeftButton, Qt::NoModifier,
                      dialog->ColorLB->visualItemRect(found[0]).center());
}

// A window whose preview control is named as the browse windows name theirs.
struct PreviewWindow : QWidget {
    // The control sits inside a panel, so looking only at the window's direct children would not
    // find it. Both are freed through their Qt parents.
    PreviewWindow() {
        auto* panel = new QWidget(this);
        preview = new oxim::TOrvexV(panel);
        preview->setObjectName("OrvexV1");
    }
    oxim::TOrvexV* preview;
};

class FramePreferencesTest : public oxtest::FrameTest {
  protected:
    // Triggers the frame's item `name`; `answer` gets every dialog run modally meanwhile, by
    // kind, and must close it. A dialog left open fails the test instead of hanging it.
    void runCommand(const char* name, const std::function<void(QDialog*)>& answer) {
        // Called for every modal run, also for a dialog opened from within another. A failed
        // ASSERT in `answer` leaves only that function, and the check below then closes the
        // dialog.
        oxplatform::setModalHook([&](QDialog* d) {
            EXPECT_TRUE(d->isModal());
            answer(d);
            if (d->isVisible()) {
                ADD_FAILURE() << d->metaObject()->className() << " stayed open";
                d->done(QDialog::Rejected);
            }
        });
        // Returns only when the dialog has closed, so the hook may refer to local variables.
        frame->item(name)->trigger();
        oxplatform::setModalHook(nullptr);
    }
    // Ends this run as the program ends; the next start() runs with the same folders.
    void stop() { newRun(); }
    // Opens one small bitmap through the waiting list and returns the newest window, or null if
    // none opened. Callers check for null before using it.
    TImageView* openOne(const std::string& name) {
        queue({QString::fromStdString(image(name))});
        EXPECT_TRUE(settle());
        return windows().isEmpty() ? nullptr : windows().last();
    }
    // Gives an empty text when the file cannot be opened, so that checks for a line in it fail.
    QString settingsText() const {
        QFile file(run->SettingsFile);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

TEST_F(FramePreferencesTest, StartUpHandsTheStoredSuspendMaskToTheEngine) {
    {
        // The inner braces close the file, and so write it out, before start() reads it.
        QFile ini(QString::fromStdString(programFolder) + "/OXView.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[" + oxapp::BaseTitle().toUtf8() + "]\nSuspendPaint=False\nSuspendKey=No\n");
    }
    // Starting from all seven bits shows that start-up clears the two stored as false: 127 - 32
    // for SuspendPaint and - 1 for SuspendKey leaves 94. Both "False" and "No" count as false, and
    // the keys not named stay true.
    IM_SetSuspendMask(127);
    start();
    EXPECT_EQ(engineMask(), unsigned(127 - 32 - 1));

    // Without a settings file every suspend key reads true.
    stop();
    // Removed only after the run has ended, because closing the frame writes the settings and
    // would create the file again.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(programFolder) + "/OXView.ini"));
    // Starting from 0, the 127 expected below can only come from start-up.
    IM_SetSuspendMask(0);
    start();
    EXPECT_EQ(engineMask(), 127u);
}

TEST_F(FramePreferencesTest, StartUpHandsTheStoredPictureMemoryToTheEngine) {
    // The reference stays good across both runs, since it belongs to the engine and not to the
    // frame.
    oxim::PictureMemory& memory = oxim::Engine::instance().pictureMemory();
    {
        QFile ini(QString::fromStdString(programFolder) + "/OXView.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[" + oxapp::BaseTitle().toUtf8() + "]\nPictureMemoryMB=300\n");
    }
    start();
    // Megabytes become bytes: 300 shifted left by 20 is 314,572,800. The type is widened before
    // the shift.
    EXPECT_EQ(memory.limit(), uint64_t(300) << 20);

    // Without a settings file pictures may take half of the machine's memory.
    stop();
    ASSERT_TRUE(QFile::remove(QString::fromStdString(programFolder) + "/OXView.ini"));
    start();
    // The 300 megabytes of the first run must not linger in the engine, which lives on between the
    // runs.
    EXPECT_EQ(memory.limit(), oxim::PictureMemory::defaultLimit());
}

// Changes reach the settings while the dialog is still open, so that a window a hand-off opens
// meanwhile takes them.
TEST_F(FramePreferencesTest, PreferencesChangeTheSettingsAtOnce) {
    // The last window is opened while the dialog is still up, which is the only way to tell
    // settings changed at once from settings changed on closing.
    start();
    const QString later = QString::fromStdString(image("later.bmp"));
    runCommand("Preferences1", [&](QDialog* d) {
        auto* form = qobject_cast<TPrefForm*>(d);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->parentWidget(), frame.get());
        pick(form->ComboBox3, 2);
        EXPECT_EQ(program().settings.AlignH, oxim::IM_ALIGNH_RIGHT);
        toggle(form->SUSPEND_MOUSE_MOVE);
        EXPECT_EQ(program().settings.SuspendMask, 127 - 2);
        queue({later});
        // Waiting runs the event loop, so the poll can open the file although the modal dialog is
        // still showing.
        EXPECT_TRUE(QTest::qWaitFor([&] { return windows().size() == 1; }, 5000));
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    });
    ASSERT_EQ(windows().size(), 1);
    EXPECT_EQ(windows()[0]->OrvexV1->AlignH(), oxim::IM_ALIGNH_RIGHT);
    EXPECT_EQ(program().settings.AlignH, oxim::IM_ALIGNH_RIGHT);
    EXPECT_EQ(engineMask(), unsigned(127 - 2));
}

TEST_F(FramePreferencesTest, ClosingHandsTheDefaultsToThePreviewsAndNotToOpenWindows) {
    start();
    // Opened before the change, to show further down that its own values stay as they were.
    TImageView* open = openOne("open.bmp");
    ASSERT_NE(open, nullptr);
    PreviewWindow browse;
    frame->OpenImageDialog = &browse;
    runCommand("Preferences1", [&](QDialog* d) {
        auto* form = qobject_cast<TPrefForm*>(d);
        ASSERT_NE(form, nullptr);
        pick(form->ScalingAttributes, 3);
        pick(form->ComboBox3, 2);
        pick(form->ComboBox4, 0);
        pick(form->Dither1, 0);
        EXPECT_EQ(browse.preview->Scale(), 0);  // only closing hands them over
        form->close();
    });
    // The entry's index is the scale with its sign turned: entry 3 gives -3.
    EXPECT_EQ(browse.preview->Scale(), -3);
    EXPECT_EQ(browse.preview->AlignH(), oxim::IM_ALIGNH_RIGHT);
    EXPECT_EQ(browse.preview->AlignV(), oxim::IM_ALIGNV_TOP);
    // All five attributes make 31. The first dither entry switches off both dither bits, 8 and 16,
    // and leaves 7.
    EXPECT_EQ(browse.preview->Attributes(), 31 - 8 - 16);
    EXPECT_EQ(open->OrvexV1->Scale(), 0);
    EXPECT_EQ(open->OrvexV1->AlignH(), oxim::IM_ALIGNH_CENTER);
    EXPECT_EQ(open->OrvexV1->AlignV(), oxim::IM_ALIGNV_CENTER);
    EXPECT_EQ(open->OrvexV1->Attributes(), 31);
}

TEST_F(FramePreferencesTest, DisplayRestylesTheFrameAndOnlyWindowsCreatedAfter) {
    start();
    // A plain child of the frame, which must take the new label font at once, unlike the image
    // window opened next.
    auto* probe = new QLabel("probe", frame.get());
    TImageView* before = openOne("before.bmp");
    ASSERT_NE(before, nullptr);
    const QFont oldFont = before->ErrorMessage->font();
    runCommand("Display1", [&](QDialog* d) {
        // Clicking Button1 below opens the font dialog, so this function is entered a second time
        // while the first call is still inside the click.
        if (auto* fonts = qobject_cast<QFontDialog*>(d)) {
            fonts->setCurrentFont(QFont("DejaVu Serif", 14));
            fonts->accept();
            return;
        }
        auto* dialog = qobject_cast<TDisplayPref*>(d);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->parentWidget(), frame.get());
        selectOnly(dialog, "Labels");
        QTest::mouseClick(dialog->Button1, Qt::LeftButton);
        dialog->close();
    });
    EXPECT_EQ(program().style.DisplayFonts[oxprefs::kLabelsSlot].font.family(), "DejaVu Serif");
    EXPECT_EQ(probe->font().family(), "DejaVu Serif");
    EXPECT_EQ(before->ErrorMessage->font(), oldFont);
    TImageView* after = openOne("after.bmp");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->ErrorMessage->font().family(), "DejaVu Serif");
    EXPECT_EQ(after->ErrorMessage->font().pointSize(), 14);
}

TEST_F(FramePreferencesTest, ChangesSurviveIntoTheNextRun) {
    start();
    runCommand("Preferences1", [&](QDialog* d) {
        auto* form = qobject_cast<TPrefForm*>(d);
        ASSERT_NE(form, nullptr);
        pick(form->ScalingAttributes, 4);  // fit to height
        pick(form->ComboBox3, 0);          // left
        pick(form->ComboBox4, 2);          // bottom
        pick(form->Dither1, 2);            // high quality
        toggle(form->VIEW_SCROLLBARS);
        toggle(form->SUSPEND_TIMER);
        toggle(form->SUSPEND_PAINT);
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    });
    runCommand("Display1", [&](QDialog* d) {
        // Three kinds of dialog come through here: the display dialog itself, and the font and
        // colour dialogs that its two buttons open over it.
        if (auto* fonts = qobject_cast<QFontDialog*>(d)) {
            QFont chosen("DejaVu Serif", 15);
            chosen.setBold(true);  // the plain DejaVu fonts have bold faces but no italic ones
            fonts->setCurrentFont(chosen);
            auto* colour = fonts->findChild<oxprefs::FontColorBox*>()->ColorList;
            colour->setCurrentIndex(colour->findText("Maroon"));
            fonts->accept();
        } else if (auto* colours = qobject_cast<QColorDialog*>(d)) {
            colours->setCurrentColor(QColor(0x20, 0x40, 0x60));
            colours->accept();
        } else if (auto* dialog = qobject_cast<TDisplayPref*>(d)) {
            selectOnly(dialog, "Labels");
            QTest::mouseClick(dialog->Button1, Qt::LeftButton);
            selectOnly(dialog, "Edit Boxes");
            QTest::mouseClick(dialog->Button2, Qt::LeftButton);
            dialog->close();
        }
    });

    stop();
    // Puts back the full mask, so that the one checked below must have come from the settings
    // file.
    IM_SetSuspendMask(127);
    start();
    const QString text = settingsText();
    // Colours are stored with red in the lowest byte. Maroon, 80 00 00 in hex, is 128, and 20 40
    // 60 becomes 0x604020, which is 6307872. The line end in each text keeps a longer value from
    // matching.
    for (const char* line : {"Scaling=-4\n", "AlignH=0\n", "AlignV=2\n", "DitherEnable=True\n",
                             "DitherFast=False\n", "ScrollBars=False\n", "ViewProgressive=True\n",
                             "AntiAlias=True\n", "SuspendTimer=False\n", "SuspendPaint=False\n",
                             "SuspendKey=True\n", "Font5Name=DejaVu Serif\n", "Font5Size=15\n",
                             "Font5StyleBold=True\n", "Font5Color=128\n", "Color3=6307872\n"})
        EXPECT_TRUE(text.contains(line)) << line;

    // The timer bit, 16, and the paint bit, 32, were switched off, which leaves 79.
    EXPECT_EQ(engineMask(), unsigned(127 - 16 - 32));
    TImageView* window = openOne("next.bmp");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->OrvexV1->Scale(), -4);
    EXPECT_EQ(window->OrvexV1->AlignH(), oxim::IM_ALIGNH_LEFT);
    EXPECT_EQ(window->OrvexV1->AlignV(), oxim::IM_ALIGNV_BOTTOM);
    // High quality keeps the dither bit, 16, and drops the fast one, 8. Without the scroll bars' 1
    // the sum is 22.
    EXPECT_EQ(window->OrvexV1->Attributes(), 2 + 4 + 16);
    const QFont labelFont = window->ErrorMessage->font();
    EXPECT_EQ(labelFont.family(), "DejaVu Serif");
    EXPECT_EQ(labelFont.pointSize(), 15);
    EXPECT_TRUE(labelFont.bold());
    EXPECT_EQ(window->ErrorMessage->palette().color(QPalette::WindowText), QColor(0x80, 0, 0));
    EXPECT_EQ(window->Edit1->palette().color(QPalette::Base), QColor(0x20, 0x40, 0x60));
}

}  // namespace
