// A copy on its worker thread with its progress dialog: a short copy shows none, a long one
// shows its progress and closes it by itself when done, and Cancel stops it leaving nothing
// behind, the source as it was.
#include "maintenance/copy_progress.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

#include "platform/file_transfer.h"
#include "platform/message_seam.h"
#include "platform/screen_cursor.h"
#include "support/test_images.h"

namespace {

using oxmaintenance::CopyRequest;
using oxmaintenance::copyShowingProgress;

// Each test has a folder of its own with an empty target, so whatever is found there afterwards
// came from the copy.
class CopyProgressTest : public ::testing::Test {
  protected:
    void SetUp() override {
        source = QString::fromStdString(dir.file("source.bin"));
        targetFolder = QString::fromStdString(dir.file("target"));
        QDir().mkpath(targetFolder);
        destination = targetFolder + "/source.bin";
    }
    // The hook of one test refers to that test's local variables, so it must not stay set once the
    // test is over.
    void TearDown() override { oxplatform::setModalHook(nullptr); }

    // A file of `size` bytes that takes no room on the disk, so that its copy takes a while
    // however fast the disk is.
    void sparseSource(qint64 size) {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size));
    }
    CopyRequest request(bool move = false) const {
        return {.source = source,
                .destination = destination,
                .move = move,
                .caption = "Copy File: ",
                .text = "Copy File: " + source + "\nTo " + targetFolder + "/"};
    }
    QStringList targetNames() const {
        // Hidden and system files are listed too, so a partial copy under a hidden name would also
        // be noticed.
        return QDir(targetFolder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    oxtest::TempDir dir;
    QString source, targetFolder, destination;
};

TEST_F(CopyProgressTest, AShortCopyShowsNoProgress) {
    oxtest::writeFile(source.toStdString(), std::vector<uint8_t>(100000, 7));
    oxplatform::setModalHook([](QDialog* shown) {
        ADD_FAILURE() << "a progress dialog for a short copy";
        // Ends the unexpected dialog, so the test fails without waiting for someone to close it.
        shown->done(QDialog::Rejected);
    });
    // The last argument sets how long the copy may run before its dialog appears. At 60000 none is
    // due for these 100000 bytes; the 0 in the other tests brings it up.
    const auto outcome = copyShowingProgress(request(true), nullptr, 60000);
    EXPECT_EQ(outcome.result, oxplatform::kCopyDone);
    EXPECT_FALSE(outcome.cancelled);
    // The request is a move, so the source has to be gone once the copy is in place.
    EXPECT_FALSE(QFile::exists(source));
    EXPECT_EQ(QFileInfo(destination).size(), 100000);
    EXPECT_FALSE(oxplatform::busyCursorShown());
}

TEST_F(CopyProgressTest, ALongCopyShowsItsProgressUntilItIsDone) {
    sparseSource(64 << 20);
    // Filled while the dialog is up and checked after the call, when it has closed.
    QString caption, text;
    bool cancellable = false;
    // The hook reads the dialog and presses nothing, so closing it is left to the end of the copy.
    oxplatform::setModalHook([&](QDialog* shown) {
        auto* progress = qobject_cast<QProgressDialog*>(shown);
        ASSERT_NE(progress, nullptr);
        caption = progress->windowTitle();
        text = progress->findChild<QLabel*>()->text();
        cancellable = progress->findChild<QPushButton*>() != nullptr;
    });
    const auto outcome = copyShowingProgress(request(), nullptr, 0);
    EXPECT_EQ(outcome.result, oxplatform::kCopyDone);
    EXPECT_FALSE(outcome.cancelled);
    EXPECT_EQ(QFileInfo(destination).size(), 64 << 20);
    EXPECT_EQ(caption, "Copy File: ");
    EXPECT_EQ(text, "Copy File: " + source + "\nTo " + targetFolder + "/");
    EXPECT_TRUE(cancellable);
}

TEST_F(CopyProgressTest, CancelStopsTheCopyAndLeavesNothingBehind) {
    // Widened before the shift, as 2 << 30 is 2147483648, one more than a 32-bit int can hold.
    sparseSource(qint64(2) << 30);
    // Both passes use the same source, so the cancelled copy has to leave it whole for the move
    // that follows.
    for (bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        oxplatform::setModalHook([](QDialog* shown) {
            auto* cancel = shown->findChild<QPushButton*>();
            ASSERT_NE(cancel, nullptr);
            cancel->click();
        });
        const auto outcome = copyShowingProgress(request(move), nullptr, 0);
        EXPECT_TRUE(outcome.cancelled);
        EXPECT_EQ(outcome.result, oxplatform::kCopyCancelled);
        EXPECT_TRUE(targetNames().isEmpty()) << targetNames().join(", ").toStdString();
        // Holds for the move as well: the source may go only after a complete copy.
        EXPECT_EQ(QFileInfo(source).size(), qint64(2) << 30);
    }
}

}  // namespace
