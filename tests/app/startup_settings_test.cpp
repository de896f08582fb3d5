// A settings file that cannot be read at start-up: the frame starts on the defaults, tells the
// user once it is up without holding up the files that wait, and leaves the file as it is.
#include <sys/stat.h>

#include <QAbstractButton>
#include <QMessageBox>

#include "app/titles.h"
#include "frame_fixture.h"
#include "support/pipe_unblocker.h"

namespace {

using oxtest::FrameTest;

// Puts something that is no regular file where the settings belong and checks that the program
// starts, reports it and does not replace it. The obstacle has to be in place before start(), as
// do the pending files that must still open. One test collects the message as text, while the
// other lets the real box appear and looks for it among the top-level widgets.
class StartupSettingsTest : public FrameTest {
  protected:
    QString settingsFile() const { return QString::fromStdString(programFolder) + "/OXView.ini"; }
    // lstat() describes the entry itself without following a link or opening a pipe. If it fails,
    // the zeroed struct remains, which does not pass S_ISFIFO.
    struct stat planted() const {
        struct stat info {};
        ::lstat(QFile::encodeName(settingsFile()).constData(), &info);
        return info;
    }
    // The message boxes on the screen that say the settings could not be read.
    static QList<QMessageBox*> notices() {
        QList<QMessageBox*> found;
        // A message box with a parent is still a window of its own, so it is found among the
        // top-level widgets.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w);
                box && box->isVisible() && box->text().startsWith("The settings could not be read"))
                found << box;
        return found;
    }
};

TEST_F(StartupSettingsTest, APipeForTheSettingsFileIsToldAboutAndKept) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(settingsFile()).constData(), 0600), 0);
    const struct stat before = planted();
    program().PendingFiles->append(QString::fromStdString(image("first.bmp")));
    {
        // An ordinary open of a pipe for reading waits until a writer comes, which could hang the
        // test; the guard lives just as long as start() runs.
        const oxtest::PipeUnblocker unblocker(settingsFile());
        start();
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], ("The settings could not be read from \"" + settingsFile() +
                            "\".\ncannot read " + settingsFile() +
                            ": it is not a regular file\nThe default settings are used, and the "
                            "file is left as it is.")
                               .toStdString());
    EXPECT_EQ(program().settings.SlideTime, 5000);
    ASSERT_TRUE(settle());
    EXPECT_EQ(windows().size(), 1);

    frame->close();
    const struct stat after = planted();
    EXPECT_TRUE(S_ISFIFO(after.st_mode));
    // The same inode number shows that the pipe was kept, not removed and made anew.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(messages.size(), 1u) << "nothing more at the close: the file was not to be written";
    // QDir::System is needed for a pipe to be listed at all, and with the hidden files included a
    // leftover temporary file would show up too.
    EXPECT_EQ(QDir(QString::fromStdString(programFolder))
                  .entryList(QDir::Hidden | QDir::Files | QDir::System),
              QStringList{"OXView.ini"});
}

TEST_F(StartupSettingsTest, TheRealBoxDoesNotHoldUpTheFilesThatWait) {
    // /dev/zero never reaches an end, so reading it whole would not finish.
    ASSERT_TRUE(QFile::link("/dev/zero", settingsFile()));
    oxplatform::setMessageResponder(nullptr);
    program().PendingFiles->append(
        {QString::fromStdString(image("a.bmp")), QString::fromStdString(image("b.bmp"))});
    start();
    // Both conditions must hold at the same moment: the images have opened while the box is still
    // unanswered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows().size() == 2 && notices().size() == 1; }));
    QMessageBox* box = notices().front();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the box waits for no answer";
    EXPECT_EQ(box->windowTitle(), oxapp::ProgramTitle());
    EXPECT_EQ(box->parentWidget(), frame.get()) << "it stays over the frame";
    EXPECT_EQ(box->icon(), QMessageBox::Warning);

    // QPointer turns null when the box is destroyed, which tells deletion from mere hiding.
    QPointer<QMessageBox> closing(box);
    box->button(QMessageBox::Ok)->click();
    EXPECT_TRUE(QTest::qWaitFor([&] {
        flush();
        return closing.isNull();
    })) << "a closed box goes";
    frame->close();
    EXPECT_TRUE(QFileInfo(settingsFile()).isSymLink());
    EXPECT_EQ(QFileInfo(settingsFile()).symLinkTarget(), "/dev/zero");
}

}  // namespace
