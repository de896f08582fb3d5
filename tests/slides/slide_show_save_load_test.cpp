// The slide show builder's file, preferences and show commands on real folders: saving through
// the save dialog and loading the file again, the dialog's questions, a save that fails, files
// that load partly or with a bad number, the preferences handed back to the preview, and the
// player started from the builder.
#include <QAction>
#include <QFile>
#include <QLabel>

#include "builder_fixture.h"
#include "slides/slide_show_form2.h"

namespace {

using oxplatform::MessageAnswer;
using oxslides::OpenSlideValues;
using oxslides::TOpenSlide;
using oxtest::BuilderTest;

// Adds two folders with known pictures to the builder fixture, and helpers to save and load shows.
// Dialogs and questions are prepared in advance: a handler or an answer is queued first, and the
// command that needs it is triggered afterwards.
class SlideShowFileCommandsTest : public BuilderTest {
  protected:
    void SetUp() override {
        BuilderTest::SetUp();
        pictures = folder("Pictures");
        scans = folder("Old Scans");
        bmps(pictures, {"a.bmp", "b.bmp", "c.bmp"});
        bmps(scans, {"Page1.bmp", "Page2.bmp"});
    }
    // a.bmp and b.bmp of Pictures, then Page1.bmp of Old Scans, with the file list left on
    // `endIn`.
    void composeThreeEntries(TOpenSlide& b, const QString& endIn) {
        // The order of the steps sets the order of the show, and the final move decides how
        // entries read: those in the current folder appear by file name, the others by full path.
        // Passing a different `endIn` therefore changes the texts but not the entries.
        selectFiles({"a.bmp", "b.bmp"});
        press(b.SelSldButton);
        moveTo(scans);
        selectFiles({"Page1.bmp"});
        press(b.SelSldButton);
        moveTo(endIn);
    }
    void save(TOpenSlide& b, const QString& path) {
        // The handler is queued before the trigger, because the dialog runs inside it. An empty
        // queue afterwards proves that the dialog came. Any question about creating or replacing
        // the file has to be answered in advance by the caller.
        then(pickFile(path));
        b.SaveSlideShow1->trigger();
        EXPECT_TRUE(steps.empty()) << "the save dialog did not come";
    }
    QString writeShow(const QString& name, const QByteArray& text) {
        const QString path = dir.filePath(name);
        // Opened without text mode, so the line ends reach the disk exactly as given. The file is
        // closed when the function returns, before any builder reads it.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }
    TOpenSlide& load(const QString& show, const QString& startIn, OpenSlideValues v = {}) {
        v.showFile = show;
        return make(startIn, v);
    }
    std::vector<std::string> messageTexts() const {
        std::vector<std::string> out;
        for (const auto& m : messages) out.push_back(m.text.toStdString());
        return out;
    }

    QString pictures, scans;
};

TEST_F(SlideShowFileCommandsTest, AShowSavedAndLoadedAgainHasItsEntriesOrderFoldersAndOptions) {
    auto& b = make(pictures);
    composeThreeEntries(b, pictures);
    // Items count from 0 but stand for one image upwards, so index 2 means three images. In the
    // time menu, index 7 stands for 7000.
    b.ImagesPerSlide[2]->trigger();
    b.ShowFileNames1->trigger();
    b.Time[7]->trigger();
    b.RemoveBadFiles->trigger();
    b.RandomizeSlideShow1->trigger();
    answerNext(MessageAnswer::Yes);  // create the file
    // The name is given without an extension, and the file appears as show.SLD. It holds the paths
    // in show order, then one line for each of the six options, all ended by CR and LF.
    save(b, dir.filePath("show"));
    const QString file = dir.filePath("show.SLD");
    EXPECT_EQ(read(file), (pictures + "/a.bmp\r\n" + pictures + "/b.bmp\r\n" + scans +
                           "/Page1.bmp\r\n"
                           "@Number_of_Slides ->3\r\n@Show_File_Names ->True\r\n"
                           "@Time ->7000\r\n@Remove_Bad_Files ->True\r\n@Rotated ->False\r\n"
                           "@Randomize_Show ->True\r\n")
                              .toUtf8());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "show.SLD\nThis file does not exist.\nDo you want to create it?");
    EXPECT_EQ(messages[0].buttons, oxplatform::MessageButtons::YesNo);

    messages.clear();
    auto& loaded = load(file, pictures);
    EXPECT_EQ(slidePaths(),
              (QStringList{pictures + "/a.bmp", pictures + "/b.bmp", scans + "/Page1.bmp"}));
    // The builder starts in Pictures, so its two entries show as bare names and the one from Old
    // Scans as a full path.
    EXPECT_EQ(slideTexts(), (QStringList{"a.bmp", "b.bmp", scans + "/Page1.bmp"}));
    // Three entries give two folders, because the first two share one folder object. The current
    // folder is that same object and not a second one for the same path, which is how the builder
    // knows which files to hide from the list.
    EXPECT_EQ(loaded.Folders.count(), 2);
    EXPECT_EQ(slides().entry(0).Folder, slides().entry(1).Folder);
    EXPECT_EQ(loaded.CurrentFolder, slides().entry(0).Folder);
    EXPECT_FALSE(loaded.LoadingSlideShow);
    EXPECT_FALSE(loaded.RescanPending);
    EXPECT_EQ(fileItems(), QStringList{"c.bmp"}) << "the chosen files are hidden";
    EXPECT_EQ(loaded.Settings().SlideShowSlides, 3);
    EXPECT_TRUE(loaded.ImagesPerSlide[2]->isChecked());
    EXPECT_TRUE(loaded.ShowFileNames1->isChecked());
    EXPECT_EQ(loaded.Settings().SlideTime, 7000);
    EXPECT_TRUE(loaded.Time[7]->isChecked());
    EXPECT_TRUE(loaded.RemoveBadFiles->isChecked());
    EXPECT_FALSE(loaded.RotatedPattern1->isChecked());
    EXPECT_TRUE(loaded.RandomizeSlideShow1->isChecked());
    EXPECT_TRUE(loaded.SaveSlideShow1->isEnabled());
    EXPECT_TRUE(loaded.OKButton->isEnabled());
    EXPECT_EQ(slides().ItemIndex(), 0);
    EXPECT_EQ(loaded.OrvexV1->Filename(), pictures + "/a.bmp");
    EXPECT_TRUE(messages.empty());
}

// The counterpart of the test before: the same entries are loaded with the builder in Old Scans,
// so the short and the full texts change places and the hidden file is Page1.bmp.
TEST_F(SlideShowFileCommandsTest, AShowLoadedInAnotherFolderShowsItsEntriesAsFullPaths) {
    auto& b = make(pictures);
    composeThreeEntries(b, scans);
    answerNext(MessageAnswer::Yes);
    save(b, dir.filePath("two folders.SLD"));
    load(dir.filePath("two folders.SLD"), scans);
    EXPECT_EQ(slideTexts(), (QStringList{pictures + "/a.bmp", pictures + "/b.bmp", "Page1.bmp"}));
    EXPECT_EQ(fileItems(), QStringList{"Page2.bmp"});
}

TEST_F(SlideShowFileCommandsTest, TheSaveDialogStartsBesideTheProgramAndAsksBeforeReplacing) {
    OpenSlideValues v;
    v.programFolder = scans;
    auto& b = make(pictures, v);
    press(b.SelAllButton);
    const QString file = writeShow("kept.SLD", "old\r\n");
    then([&](QDialog* d) {
        auto* dialog = qobject_cast<QFileDialog*>(d);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->directory().absolutePath(), scans);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog->nameFilters(),
                  (QStringList{"Slide Show Files (*.SLD)", "All Files (*.*)"}));
        EXPECT_EQ(dialog->defaultSuffix(), "SLD");
        // pickFile only makes a handler, so it is called here with the dialog once the checks on
        // the dialog's settings are done.
        pickFile(file)(d);
    });
    // The first save is refused and must leave the old text alone. The second, to the same file,
    // is accepted, and the file then begins with the first path.
    answerNext(MessageAnswer::No);
    b.SaveSlideShow1->trigger();
    EXPECT_EQ(read(file), "old\r\n");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "kept.SLD already exists.\nDo you want to replace it?");

    answerNext(MessageAnswer::Yes);
    save(b, file);
    EXPECT_TRUE(read(file).startsWith((pictures + "/a.bmp\r\n").toUtf8()));

    // Cancelled: nothing is written.
    then([](QDialog* d) { d->reject(); });
    b.SaveSlideShow1->trigger();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("Untitled.SLD")));
}

TEST_F(SlideShowFileCommandsTest, AShowThatCannotBeSavedIsSaidSoAndNoFileIsLeft) {
    // A show file has one path to a line, so a name with a carriage return in it cannot be written
    // without breaking the format.
    bmp(pictures, "two\rlines.bmp");
    auto& b = make(pictures);
    press(b.SelAllButton);
    const QString file = dir.filePath("broken.SLD");
    answerNext(MessageAnswer::Yes);
    save(b, file);
    // The first message is the question whether to create the file, the second the failure.
    // Although the user agreed to create it, no partly written file may stay behind.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].caption, "OXView test");
    EXPECT_TRUE(messages[1].text.contains("holds a line break")) << messages[1].text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST_F(SlideShowFileCommandsTest, AValueThatIsNoIntegerIsReportedAndLoadingEnds) {
    const QString show =
        writeShow("bad.SLD", (pictures +
                              "/a.bmp\r\n@Show_File_Names ->True\r\n@Time ->abc\r\n"
                              "@Remove_Bad_Files ->True\r\n" +
                              scans + "/Page2.bmp\r\n")
                                 .toUtf8());
    // Both values differ from what the file asks for or could give, so it shows whether an option
    // line was applied: the time stays 3000 and the skipping stays off.
    OpenSlideValues v;
    v.settings.SlideTime = 3000;
    v.settings.SlideRemoveBadFiles = false;
    auto& b = load(show, pictures, v);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"'abc' is not a valid integer value"});
    EXPECT_EQ(messages[0].caption, "OXView test");
    EXPECT_FALSE(b.LoadingSlideShow);
    EXPECT_TRUE(b.ShowFileNames1->isChecked()) << "options before the bad one are applied";
    EXPECT_EQ(b.Settings().SlideTime, 3000);
    EXPECT_TRUE(b.Time[3]->isChecked());
    EXPECT_FALSE(b.RemoveBadFiles->isChecked()) << "options after it are not";
    // The builder works normally: the folders it moves to hide their chosen files.
    EXPECT_EQ(slideTexts(), (QStringList{"a.bmp", scans + "/Page2.bmp"}));
    EXPECT_EQ(fileItems(), (QStringList{"b.bmp", "c.bmp"}));
    moveTo(scans);
    EXPECT_EQ(b.CurrentFolder->Folder, scans + "/");
    EXPECT_EQ(fileItems(), QStringList{"Page1.bmp"});
    EXPECT_EQ(slideTexts(), (QStringList{pictures + "/a.bmp", "Page2.bmp"}));
    // Only Page1.bmp is left to choose in this folder, since Page2.bmp is already in the show, so
    // the count goes from 2 to 3.
    press(b.SelAllButton);
    EXPECT_EQ(slides().count(), 3);
}

TEST_F(SlideShowFileCommandsTest, PartialFilesLoadWhatTheyHold) {
    struct Case {
        const char* name;
        QByteArray text;
        int entries;
        bool saveEnabled;
        int time;         // SlideTime after loading; 3000 before
        int timeChecked;  // -1: no item
    };
    // Option names are matched without regard to case, but the blank before the arrow is required.
    // A line without it is taken as a path, which gives one entry and leaves the time at 3000. A
    // time of 2500 is kept although no menu item stands for it, so none is checked.
    const Case cases[] = {
        {"only path lines", (pictures + "/b.bmp\r\n" + pictures + "/c.bmp\r\n").toUtf8(), 2, true,
         3000, 3},
        {"only option lines", "@Time ->5000\r\n@Rotated ->True\r\n", 0, false, 5000, 5},
        {"a time no item has", "@Time ->2500\r\n", 0, false, 2500, -1},
        {"the option in capitals", "@TIME ->4000\r\n", 0, false, 4000, 4},
        {"no blank before the arrow", "@Time->4000\r\n", 1, true, 3000, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenSlideValues v;
        v.settings.SlideTime = 3000;
        // The same file name serves all cases, since opening it for writing cuts off the old
        // contents. Each case starts from 3000, so a time that was not read can be told from one
        // that was.
        auto& b = load(writeShow("case.SLD", c.text), pictures, v);
        EXPECT_EQ(slides().count(), c.entries);
        EXPECT_EQ(b.SaveSlideShow1->isEnabled(), c.saveEnabled);
        EXPECT_EQ(b.OKButton->isEnabled(), c.entries > 0);
        EXPECT_EQ(b.Settings().SlideTime, c.time);
        for (int i = 0; i < TOpenSlide::kTimeItems; ++i)
            EXPECT_EQ(b.Time[i]->isChecked(), i == c.timeChecked) << i;
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(SlideShowFileCommandsTest, AFileThatCannotBeOpenedGivesAnEmptyBuilder) {
    OpenSlideValues v;
    // Set to show that the options handed in survive when there is no file to read. The builder
    // then behaves like a new one, with all three pictures listed and the first in the preview.
    v.settings.ShowFileNames = true;
    auto& b = load(dir.filePath("missing.SLD"), pictures, v);
    EXPECT_EQ(slides().count(), 0);
    EXPECT_FALSE(b.LoadingSlideShow);
    EXPECT_TRUE(b.ShowFileNames1->isChecked());
    EXPECT_EQ(fileItems().size(), 3);
    EXPECT_EQ(b.OrvexV1->Filename(), pictures + "/a.bmp");
    EXPECT_TRUE(messages.empty());
}

TEST_F(SlideShowFileCommandsTest, ThePreferencesDefaultsGoToThePreview) {
    auto& b = make(pictures);
    b.Preferences1->trigger();
    EXPECT_EQ(calls.count("preferences"), 1);
    EXPECT_EQ(b.OrvexV1->Scale(), -2);
    EXPECT_EQ(b.OrvexV1->AlignH(), oxim::IM_ALIGNH_RIGHT);
    EXPECT_EQ(b.OrvexV1->AlignV(), oxim::IM_ALIGNV_BOTTOM);
    EXPECT_EQ(b.OrvexV1->Attributes(), 1);
}

TEST_F(SlideShowFileCommandsTest, StartSlideShowPlaysTheListWithTheOptionsAndGivesTheBuilderBack) {
    OpenSlideValues v;
    v.settings = {2, true, true, 1000, false, false, false};
    style.DisplayColors[oxprefs::kSlideShowSlot] = oxprefs::colorValue(QColor(1, 2, 3));
    auto& b = make(pictures, v);
    composeThreeEntries(b, pictures);
    // The modal run shows the builder itself, so it starts out hidden.
    b.hide();
    bool builderHidden = false, builderBack = false, frameShownAfterShow = false;
    // The first handler belongs to the builder's run and the second to the player's. Pressing the
    // button starts the player inside this handler, so the lines after it run only once the show
    // has ended. Rejecting the builder then lets the outer run return.
    then([&](QDialog*) {
        press(b.OKButton);
        builderBack = b.isVisible() && b.Timer1.isActive();
        // Noted straight after the show, because the builder's own resizing can add more calls
        // before the end of the test.
        frameShownAfterShow = calls.last() == "frame shown";
        b.reject();
    });
    then([&](QDialog* d) {
        auto* player = qobject_cast<oxslides::TSlideShowForm2*>(d);
        ASSERT_TRUE(player);
        builderHidden = !b.isVisible();
        EXPECT_EQ(player->images(), 2);
        EXPECT_EQ(player->windowTitle(), "OXView test");
        EXPECT_EQ(player->palette().color(QPalette::Window), QColor(1, 2, 3));
        EXPECT_EQ(player->Views[0]->Filename(), pictures + "/a.bmp");
        EXPECT_EQ(player->Views[1]->Filename(), pictures + "/b.bmp");
        // Set by hand just before closing, so that the last checks can tell whether the builder
        // took the phase over from the player.
        player->BlinkOn = true;
        QTest::keyClick(player, Qt::Key_Escape);
    });
    // The builder runs modally, as the frame runs it: its hiding must not end the run.
    EXPECT_EQ(oxplatform::runModal(&b), QDialog::Rejected);
    EXPECT_TRUE(steps.empty());
    EXPECT_TRUE(builderHidden);
    EXPECT_TRUE(builderBack) << "the builder shows again, still running, its preview timer on";
    // The builder's own resizing shows a frame that is not hidden, too.
    calls.removeAll("frame shown");
    EXPECT_EQ(calls, QStringList{"frame hidden"});
    EXPECT_TRUE(frameShownAfterShow);
    EXPECT_TRUE(b.BlinkOn()) << "the caption's phase is kept for the next show";
    EXPECT_EQ(slides().count(), 3);
}

}  // namespace
