// The overwrite question driven through its real dialogs: each answer, the loop back after a
// rename, All only while more files follow, and no question where none is due.
#include "maintenance/confirm_overwrite.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "im_api.h"
#include "maintenance/dialog_script.h"
#include "prefs/display_style.h"
#include "support/test_images.h"

namespace {

using oxmaintenance::ConfirmOverwrite;
using oxmaintenance::OverwriteDecision;
using oxmaintenance::OverwriteMode;
using oxtest::DialogScript;

// Every test starts with a source file and a target folder holding two taken names, so a rename
// can meet a second conflict. The files are made anew each time.
class ConfirmOverwriteTest : public ::testing::Test {
  protected:
    void SetUp() override {
        IM_Init(0);
        source = image("from.bmp");
        // The folder has to be there before the two images are written into it.
        QDir().mkpath(QString::fromStdString(dir.file("to")));
        existing = image("to/taken.bmp");
        other = image("to/other.bmp");
    }
    void TearDown() override { IM_DeInit(); }

    oxprefs::DisplayStyle style = oxprefs::CreateDisplayStyle();

    QString image(const std::string& name) {
        const std::string path = dir.file(name);
        // A real bitmap of 12 by 8 pixels and not just any bytes, so the dialogs have an image to
        // work with.
        oxtest::writeFile(path, oxtest::makeBmp24(12, 8));
        return QString::fromStdString(path);
    }
    // Only builds a path and writes nothing, so it serves for free names too.
    QString inTarget(const QString& name) const {
        return QString::fromStdString(dir.file("to/")) + name;
    }
    static QString question(const QString& path) {
        return "File \"" + path + "\" already exists\nOverwrite?";
    }

    oxtest::TempDir dir;
    QString source, existing, other;
};

// One row per way to answer the question, with the decision returned and the mode left behind for
// the next file.
struct AnswerCase {
    const char* name;
    DialogScript::Step step;
    OverwriteDecision decision;
    OverwriteMode mode;  // afterwards
};

TEST_F(ConfirmOverwriteTest, EachAnswerDecidesForTheFileOrTheRun) {
    const AnswerCase cases[] = {
        {"Yes", DialogScript::press("yes"), OverwriteDecision::Proceed, OverwriteMode::Ask},
        {"All", DialogScript::press("All"), OverwriteDecision::Proceed,
         OverwriteMode::OverwriteAll},
        {"No", DialogScript::press("no"), OverwriteDecision::Skip, OverwriteMode::Ask},
        {"Cancel", DialogScript::press("cancel"), OverwriteDecision::Cancel, OverwriteMode::Ask},
        {"close box", DialogScript::closeBox(), OverwriteDecision::Cancel, OverwriteMode::Ask},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new script on each pass, so shown() holds the dialogs of this answer alone.
        DialogScript script;
        // The answer is queued before the call, since ConfirmOverwrite returns only after its
        // dialogs are done.
        script.then(c.step);
        // Destination and mode go in by pointer and may be changed by the call, so both are set
        // afresh for each answer.
        QString destination = existing;
        OverwriteMode mode = OverwriteMode::Ask;
        EXPECT_EQ(ConfirmOverwrite(source, &destination, &mode, true, style), c.decision);
        // Only All changes the mode, to OverwriteAll. Yes lets this one file through and leaves
        // Ask, so the next conflict is asked about again.
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(destination, existing);
        ASSERT_EQ(script.shown().size(), 1u);
        const oxtest::ShownDialog& shown = script.shown()[0];
        EXPECT_EQ(shown.caption, "Confirm Overwrite");
        EXPECT_EQ(shown.message, question(existing));
        EXPECT_EQ(shown.first, source);
        EXPECT_EQ(shown.second, existing) << "the existing file beside the source";
        EXPECT_TRUE(shown.renameShown);
        EXPECT_TRUE(shown.allEnabled);
    }
}

TEST_F(ConfirmOverwriteTest, AllIsOfferedOnlyWhileMoreFilesFollow) {
    for (bool moreFollow : {true, false}) {
        SCOPED_TRACE(moreFollow ? "more follow" : "the last file");
        DialogScript script;
        // Yes is an answer in both cases, whether or not All is enabled, so the script is the same
        // for the two passes.
        script.then(DialogScript::press("yes"));
        QString destination = existing;
        OverwriteMode mode = OverwriteMode::Ask;
        ConfirmOverwrite(source, &destination, &mode, moreFollow, style);
        ASSERT_EQ(script.shown().size(), 1u);
        EXPECT_EQ(script.shown()[0].allEnabled, moreFollow);
    }
}

TEST_F(ConfirmOverwriteTest, NothingIsAskedWhereNoFileIsInTheWayOrAllWasAnswered) {
    const struct {
        const char* name;
        QString destination;
        OverwriteMode mode;
    } cases[] = {
        {"free name", inTarget("free.bmp"), OverwriteMode::Ask},
        {"overwrite all", existing, OverwriteMode::OverwriteAll},
        {"overwrite all, free name", inTarget("free.bmp"), OverwriteMode::OverwriteAll},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No answers are queued, as no dialog is expected; the empty shown() below confirms it.
        DialogScript script;
        QString destination = c.destination;
        OverwriteMode mode = c.mode;
        EXPECT_EQ(ConfirmOverwrite(source, &destination, &mode, true, style),
                  OverwriteDecision::Proceed);
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(destination, c.destination);
        EXPECT_TRUE(script.shown().empty());
    }
}

TEST_F(ConfirmOverwriteTest, ALinkToNothingIsAskedAboutLikeAFile) {
    const QString link = inTarget("dangling.bmp");
    // The link's target is never created. A test that follows links, as QFile::exists does, would
    // call the name free, yet the link itself is in the way and must be asked about.
    ASSERT_TRUE(QFile::link(inTarget("nowhere.bmp"), link));
    DialogScript script;
    script.then(DialogScript::press("no"));
    QString destination = link;
    OverwriteMode mode = OverwriteMode::Ask;
    EXPECT_EQ(ConfirmOverwrite(source, &destination, &mode, false, style), OverwriteDecision::Skip);
    EXPECT_EQ(script.shown().size(), 1u);
}

TEST_F(ConfirmOverwriteTest, RenamingToATakenNameAsksAgainAboutThatName) {
    // Three dialogs in turn: the question about taken.bmp, the rename form, and the question about
    // other.bmp. The new name goes through the same check as the first, so a rename cannot slip
    // past an existing file.
    DialogScript script;
    script.then(DialogScript::press("RenameBtn"))
        .then(DialogScript::rename("other.bmp"))
        .then(DialogScript::press("yes"));
    QString destination = existing;
    OverwriteMode mode = OverwriteMode::Ask;
    EXPECT_EQ(ConfirmOverwrite(source, &destination, &mode, true, style),
              OverwriteDecision::Proceed);
    // The new path comes back through the pointer, with the folder kept and the name replaced. The
    // caller has to use it and not the path it passed in.
    EXPECT_EQ(destination, other);
    // Yes after a rename is still a Yes for one file.
    EXPECT_EQ(mode, OverwriteMode::Ask);
    ASSERT_EQ(script.shown().size(), 3u);
    EXPECT_TRUE(script.shown()[1].renameForm);
    EXPECT_EQ(script.shown()[1].caption, "Rename File");
    EXPECT_EQ(script.shown()[1].message, "taken.bmp") << "the name alone, without its folder";
    EXPECT_EQ(script.shown()[2].message, question(other));
    EXPECT_EQ(script.shown()[2].second, other);
}

TEST_F(ConfirmOverwriteTest, RenamingToAFreeNameProceedsWithoutAnotherQuestion) {
    DialogScript script;
    // Two steps are enough: a free name ends the loop, so no answer is queued for a second
    // question.
    script.then(DialogScript::press("RenameBtn")).then(DialogScript::rename("fresh.bmp"));
    QString destination = existing;
    OverwriteMode mode = OverwriteMode::Ask;
    EXPECT_EQ(ConfirmOverwrite(source, &destination, &mode, true, style),
              OverwriteDecision::Proceed);
    EXPECT_EQ(destination, inTarget("fresh.bmp"));
    EXPECT_EQ(script.shown().size(), 2u);
    // Both queued steps were used, so the result did not come from stopping early.
    EXPECT_TRUE(script.finished());
}

TEST_F(ConfirmOverwriteTest, ACancelledRenameAsksAgainAboutTheSameName) {
    // The rename form can be left by its button or its close box. Either one cancels the rename
    // alone and leads back to the question, not to OverwriteDecision::Cancel.
    for (DialogScript::Step cancelRename :
         {DialogScript::press("BitBtn1"), DialogScript::closeBox()}) {
        DialogScript script;
        script.then(DialogScript::press("RenameBtn"))
            .then(cancelRename)
            .then(DialogScript::press("no"));
        QString destination = existing;
        OverwriteMode mode = OverwriteMode::Ask;
        EXPECT_EQ(ConfirmOverwrite(source, &destination, &mode, true, style),
                  OverwriteDecision::Skip);
        // A cancelled rename must not leave a half-changed path behind.
        EXPECT_EQ(destination, existing);
        ASSERT_EQ(script.shown().size(), 3u);
        EXPECT_EQ(script.shown()[2].message, question(existing));
    }
}

}  // namespace
