// The frame's "Create &Slide Show ..." and "&Load Slide Show ..." commands on the real frame:
// the builder run modally over it with the settings, which take back what the builder changed;
// the show file picked first and read by the builder; the preferences dialog run from the
// builder; and the player, which hides the frame while it runs.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <deque>

#include "app/qstring_printer.h"
#include "app/titles.h"
#include "frame_fixture.h"
#include "platform/file_list.h"
#include "platform/folder_list.h"
#include "platform/screen_cursor.h"
#include "prefs/pref_form.h"
#include "slides/open_slide.h"
#include "slides/slide_list_box.h"
#include "slides/slide_show_form2.h"
#include "viewer/info_form.h"

namespace {

using oxslides::TOpenSlide;

// Drives the frame's slide show menu items through real modal dialogs whose answers are scripted
// beforehand. A modal call does not return until its dialog closes, so a test queues its steps
// first and triggers the menu item last. The hook set in SetUp hands each dialog the step at the
// front of the queue; a step that opens a further dialog thereby uses up the next one. Each test
// ends its run by checking that the queue is empty, since a dialog that failed to appear would
// otherwise pass unnoticed.
class SlideShowCommandsTest : public oxtest::FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        // Kept because the working directory moves into the test's pictures below, and TearDown
        // has to put it back for the tests that follow.
        home = QDir::currentPath();
        pictures = QString::fromStdString(dir.file("pictures"));
        QDir().mkpath(pictures + "/sub");
        for (const char* name : {"a.bmp", "b.bmp", "sub/c.bmp"})
            oxtest::writeFile((pictures + "/" + name).toStdString(), oxtest::makeBmp24(12, 8));
        oxplatform::setModalHook([this](QDialog* dialog) {
            ASSERT_FALSE(steps.empty()) << "no step for " << dialog->metaObject()->className();
            // The step leaves the queue before it runs: it may open another dialog and so enter
            // this hook again, which must then find the next step in front.
            auto step = std::move(steps.front());
            steps.pop_front();
            step(dialog);
        });
        start();
        QDir::setCurrent(pictures);
    }
    void TearDown() override {
        FrameTest::TearDown();
        QDir::setCurrent(home);
    }
    void then(std::function<void(QDialog*)> step) { steps.push_back(std::move(step)); }
    // The next dialog is the builder: `drive` runs on it, then it closes.
    void thenBuilder(std::function<void(TOpenSlide&)> drive) {
        // `drive` is captured by value because the step runs long after thenBuilder has returned.
        // What `drive` itself refers to are locals of the test, alive while the menu item's
        // trigger() is running.
        then([drive](QDialog* d) {
            auto* builder = qobject_cast<TOpenSlide*>(d);
            ASSERT_TRUE(builder);
            drive(*builder);
            builder->reject();
        });
    }

    QString home, pictures;
    std::deque<std::function<void(QDialog*)>> steps;
};

TEST_F(SlideShowCommandsTest, CreateSlideShowRunsTheBuilderAndKeepsWhatItChanged) {
    // The starting values differ from what the builder step sets, so each change shows;
    // SlideShowSlides is left alone there and must come back as 2.
    oxapp::Settings& s = program().settings;
    s.ShowFileNames = false;
    s.SlideTime = 5000;
    s.SlideRandomize = false;
    s.SlideShowSlides = 2;
    frame->item("ImageInfoBox1")->trigger();
    ASSERT_TRUE(frame->InfoBox && frame->InfoBox->isVisible());
    // These states exist just while the builder is open, so the step records them and the test
    // checks them after trigger() has returned.
    bool disabledMeanwhile = false, infoBoxHidden = false;
    thenBuilder([&](TOpenSlide& b) {
        disabledMeanwhile = !frame->item("SlideShow1")->isEnabled();
        infoBoxHidden = !frame->InfoBox->isVisible();
        EXPECT_EQ(frame->SlideShowBuilder, &b);
        EXPECT_EQ(b.FileListBox1->Directory(), pictures);
        // The array counts from zero: index 1 is the entry for two images per slide.
        EXPECT_TRUE(b.ImagesPerSlide[1]->isChecked());
        EXPECT_FALSE(oxplatform::busyCursorShown());
        b.ShowFileNames1->trigger();
        b.Time[2]->trigger();
        b.RandomizeSlideShow1->trigger();
        ASSERT_TRUE(b.DirectoryListBox->setDirectory(pictures + "/sub"));
    });
    frame->item("SlideShow1")->trigger();
    EXPECT_TRUE(steps.empty());
    EXPECT_TRUE(disabledMeanwhile);
    EXPECT_TRUE(infoBoxHidden);
    EXPECT_TRUE(frame->InfoBox->isVisible());
    EXPECT_TRUE(frame->item("SlideShow1")->isEnabled());
    EXPECT_EQ(frame->SlideShowBuilder, nullptr);
    EXPECT_TRUE(s.ShowFileNames);
    EXPECT_EQ(s.SlideTime, 2000);
    EXPECT_TRUE(s.SlideRandomize);
    EXPECT_EQ(s.SlideShowSlides, 2);
    EXPECT_EQ(s.StartupDirectory, pictures + "/sub");
}

TEST_F(SlideShowCommandsTest, LoadSlideShowReadsThePickedFileIntoTheBuilder) {
    const QString show = QString::fromStdString(dir.file("holiday.SLD"));
    {
        // The inner block closes the file, so its text is on the disk before the program reads it.
        QFile file(show);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // c.bmp comes before b.bmp on purpose: the list must keep the order of the file, which
        // sorting by name would turn round.
        file.write(
            (pictures + "/sub/c.bmp\r\n" + pictures + "/b.bmp\r\n@Time ->3000\r\n").toUtf8());
    }
    then([&](QDialog* d) {
        auto* dialog = qobject_cast<QFileDialog*>(d);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(dialog->nameFilters(), QStringList{"SLD FILES"});
        dialog->selectFile(show);
        // accept() is protected in QFileDialog but public in QDialog; the call through the base is
        // virtual and still reaches the file dialog's own version.
        static_cast<QDialog*>(dialog)->accept();
    });
    thenBuilder([&](TOpenSlide& b) {
        EXPECT_EQ(oxslides::fullPaths(b.SelSldListBox->entries()),
                  (QStringList{pictures + "/sub/c.bmp", pictures + "/b.bmp"}));
        EXPECT_FALSE(b.LoadingSlideShow);
        EXPECT_TRUE(b.Time[3]->isChecked());
        // b.bmp belongs to the loaded show, so the list of the pictures folder no longer offers it
        // and a.bmp is left.
        EXPECT_EQ(b.FileListBox1->Items(), QStringList{"a.bmp"});
    });
    frame->item("OpenSlideShow1")->trigger();
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(program().settings.SlideTime, 3000);

    // Cancelled, no builder comes.
    then([](QDialog* d) { d->reject(); });
    // The one queued step goes to the file dialog; a builder opening after it would find the queue
    // empty and fail in the hook.
    frame->item("OpenSlideShow1")->trigger();
    EXPECT_TRUE(steps.empty());
    EXPECT_TRUE(frame->item("SlideShow1")->isEnabled());
}

TEST_F(SlideShowCommandsTest, ThePreferencesRunFromTheBuilderChangeTheSettingsAndItsPreview) {
    program().settings.Scaling = 0;
    thenBuilder([&](TOpenSlide& b) {
        // This trigger() runs the preferences form inside the builder's step, using the step
        // queued second, and returns when the form has closed. The preview can therefore be
        // checked at once.
        b.Preferences1->trigger();
        EXPECT_EQ(b.OrvexV1->Scale(), -2);
    });
    then([](QDialog* d) {
        auto* form = qobject_cast<oxprefs::TPrefForm*>(d);
        ASSERT_TRUE(form);
        form->ScalingAttributes->setCurrentIndex(2);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice by the user, so
        // the signal is sent by hand.
        form->ScalingAttributes->activated(2);  // "Stretch to Fit"
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    });
    frame->item("SlideShow1")->trigger();
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(program().settings.Scaling, -2);
}

TEST_F(SlideShowCommandsTest, ThePlayerHidesTheFrameAndTheBuilderAndKeepsItsCaptionPhase) {
    program().settings.SlideShowSlides = 1;
    program().settings.SlideTime = 250;
    bool frameHidden = false, frameBack = false;
    thenBuilder([&](TOpenSlide& b) {
        QTest::mouseClick(b.SelAllButton, Qt::LeftButton);
        // The player runs within this click, so the next line sees the windows as they are after
        // the show.
        QTest::mouseClick(b.OKButton, Qt::LeftButton);
        frameBack = frame->isVisible() && b.isVisible();
    });
    then([&](QDialog* d) {
        auto* player = qobject_cast<oxslides::TSlideShowForm2*>(d);
        ASSERT_TRUE(player);
        frameHidden = !frame->isVisible();
        EXPECT_EQ(player->windowTitle(), oxapp::ProgramTitle());
        // Set on the player alone; the frame's SlideShowBlinkOn, false before the run, must have
        // taken it over at the end.
        player->BlinkOn = true;
        QTest::keyClick(player, Qt::Key_Escape);
    });
    ASSERT_FALSE(frame->SlideShowBlinkOn);
    frame->item("SlideShow1")->trigger();
    EXPECT_TRUE(steps.empty());
    EXPECT_TRUE(frameHidden);
    EXPECT_TRUE(frameBack);
    EXPECT_TRUE(frame->SlideShowBlinkOn);
}

}  // namespace
