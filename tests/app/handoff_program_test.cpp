// Two real processes: this test's frame as the running copy, and the program itself started
// with "/A" as the second copy.
#include <sys/stat.h>

#include <QProcess>

#include "frame_fixture.h"
#include "platform/runtime_folder.h"

namespace {

using oxtest::FrameTest;

class HandOffProgramTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        runtime.path = QString::fromStdString(dir.file("runtime"));
        runtime.shared = true;
        QDir().mkpath(runtime.path);
        ::chmod(runtime.path.toLocal8Bit().constData(), 0700);
        elsewhere = QString::fromStdString(dir.file("elsewhere"));
        QDir().mkpath(elsewhere);
        for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
            oxtest::writeFile((elsewhere + "/" + name).toStdString(), oxtest::makeBmp24(8, 8));
    }
    void TearDown() override {
        if (second.state() != QProcess::NotRunning) {
            second.kill();
            second.waitForFinished(5000);
        }
        FrameTest::TearDown();
    }
    oxapp::TOXView& startRunningCopy() {
        auto s = setup();
        s.runtimeFolder = &runtime;
        frame = std::make_unique<oxapp::TOXView>(std::move(s));
        frame->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !oxapp::FirstPaint; }, 5000));
        frame->TestBufferTimer.stop();  // the names stay in the waiting list to be looked at
        return *frame;
    }
    // Starts the program from the other folder; relative names are typed there.
    void startSecond(const QStringList& arguments) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime.path);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", QString::fromStdString(dir.file("home")));
        second.setProcessEnvironment(env);
        second.setWorkingDirectory(elsewhere);
        second.start(OXVIEW_PROGRAM, arguments);
        ASSERT_TRUE(second.waitForStarted(10000));
    }
    bool secondEnded(int timeoutMs) {
        return QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, timeoutMs);
    }
    QStringList waiting() {
        std::lock_guard lock(oxapp::PendingLock);
        return oxapp::PendingFiles ? *oxapp::PendingFiles : QStringList();
    }

    oxplatform::RuntimeFolder runtime;
    QString elsewhere;
    QProcess second;
};

TEST_F(HandOffProgramTest, RelativeNamesArriveAbsoluteAndInOrderAndTheSecondCopyEnds) {
    startRunningCopy();
    startSecond({"/A", "b.bmp", "a.bmp", "c.bmp"});
    ASSERT_TRUE(secondEnded(20000)) << "the second copy should end without a window";
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(waiting(), (QStringList{elsewhere + "/b.bmp", elsewhere + "/a.bmp", elsewhere + "/c.bmp"}));
}

TEST_F(HandOffProgramTest, ACopyShowingAMenuHintIsNotFound) {
    oxapp::TOXView& f = startRunningCopy();
    f.setWindowTitle("Rotate the Image Right");  // what a highlighted menu item shows
    startSecond({"/a", "a.bmp"});
    EXPECT_FALSE(secondEnded(3000)) << "the second copy starts on its own";
    EXPECT_TRUE(waiting().isEmpty());
}

TEST_F(HandOffProgramTest, ACopyInPrintModeIsNeverFound) {
    oxapp::PrintMode = true;
    startRunningCopy();
    startSecond({"/A", "a.bmp"});
    EXPECT_FALSE(secondEnded(3000));
    EXPECT_TRUE(waiting().isEmpty());
}

TEST_F(HandOffProgramTest, PrintModeWinsOverTheHandOff) {
    startRunningCopy();
    startSecond({"/A", "/P", "a.bmp"});
    EXPECT_FALSE(secondEnded(3000)) << "a printing copy hands nothing over";
    EXPECT_TRUE(waiting().isEmpty());
}

}  // namespace
