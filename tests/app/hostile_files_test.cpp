// Files built to hurt, named like images: a named pipe, whose open would wait for a writer for
// ever, and a tiny JPEG whose header claims 65500 x 65500. In the real frame each window says
// what is wrong and the others show their pictures; the program itself, started on a pipe,
// still ends when it is closed.
#include <sys/stat.h>

#include <QLabel>
#include <QProcess>

#include "frame_fixture.h"
#include "im_api.h"
#include "support/codec_harness.h"
#include "support/pipe_unblocker.h"

namespace {

using oxtest::FrameTest;

class HostileFilesTest : public FrameTest {
  protected:
    void TearDown() override {
        FrameTest::TearDown();
        unblocker.reset();
    }
    QString makeFifo(const std::string& name) {
        const QString fifo = QString::fromStdString(dir.file(name));
        EXPECT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
        unblocker = std::make_unique<oxtest::PipeUnblocker>(fifo);
        return fifo;
    }
    // Should a worker wait in an open of the pipe, the test fails instead of hanging.
    std::unique_ptr<oxtest::PipeUnblocker> unblocker;
};

TEST_F(HostileFilesTest, EachWindowSaysWhatIsWrongAndTheOthersShowTheirPictures) {
    start();
    const QString lying = QString::fromStdString(oxtest::fixture("jpeg/claims_65500x65500.jpg"));
    const QString picture = QString::fromStdString(image("fine.bmp"));
    queue({makeFifo("x.gif"), lying, lying, lying, picture});
    ASSERT_TRUE(settle(20000)) << "a window is still opening";
    const auto all = windows();
    ASSERT_EQ(all.size(), 5);

    EXPECT_TRUE(all[0]->ErrorMessage->isVisible());
    EXPECT_EQ(all[0]->ErrorMessage->text(), "Error(2) - not an image file: a named pipe");
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(all[i]->ErrorMessage->isVisible());
        EXPECT_TRUE(all[i]->ErrorMessage->text().contains("65500"))
            << all[i]->ErrorMessage->text().toStdString();
    }
    EXPECT_FALSE(all[4]->ErrorMessage->isVisible());
    EXPECT_EQ(IM_BufStatus(all[4]->OrvexV1->Buffer()), 7);
}

class HostileFilesProgramTest : public ::testing::Test {
  protected:
    void TearDown() override {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
    }
    oxtest::TempDir dir;
    std::string fifo = dir.file("x.gif");
    oxtest::PipeUnblocker unblocker{QString::fromStdString(fifo)};
    QProcess program;
};

TEST_F(HostileFilesProgramTest, APipeHoldsNeitherTheOtherFilesNorTheEndOfTheProgram) {
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string picture = dir.file("after.bmp");
    oxtest::writeFile(picture, oxtest::makeBmp24(40, 30));
    const QString runtime = QString::fromStdString(dir.file("runtime"));
    QDir().mkpath(runtime);
    ::chmod(runtime.toLocal8Bit().constData(), 0700);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("HOME", QString::fromStdString(dir.file("home")));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("OXVIEW_TIME_STAMPS", "1");
    program.setProcessEnvironment(env);
    program.start(OXVIEW_PROGRAM, {QString::fromStdString(fifo), QString::fromStdString(picture)});
    ASSERT_TRUE(program.waitForStarted(10000));
    QByteArray errors;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            errors += program.readAllStandardError();
            return errors.contains("oxview: first picture");
        },
        20000))
        << "the picture after the pipe was never painted";

    program.terminate();  // as a logout or a kill would end it
    EXPECT_TRUE(QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning; }, 20000))
        << "the program did not end after it was closed";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

}  // namespace
