// Two real processes: this test's frame as the running copy, and the program itself started
// with "/A" as the second copy.
#include <sys/stat.h>

#include <QProcess>

#include "frame_fixture.h"
#include "platform/instance_lock.h"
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
    EXPECT_EQ(waiting(),
              (QStringList{elsewhere + "/b.bmp", elsewhere + "/a.bmp", elsewhere + "/c.bmp"}));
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

// Without XDG_RUNTIME_DIR the copies meet in "oxview-<uid>" in the temporary folder. When
// someone else has taken that name, they meet in the user's cache folder instead, and a folder
// made for one run alone goes when that run ends.
class RuntimeFallbackTest : public HandOffProgramTest {
  protected:
    void SetUp() override {
        HandOffProgramTest::SetUp();
        for (const char* name : {"TMPDIR", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
            saved.emplace_back(name, qEnvironmentVariableIsSet(name), qgetenv(name));
        tmp = QString::fromStdString(dir.file("tmp"));
        cache = QString::fromStdString(dir.file("cache"));
        QDir().mkpath(tmp);
        qputenv("TMPDIR", QFile::encodeName(tmp));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
        qunsetenv("XDG_RUNTIME_DIR");
        taken = QStringLiteral("%1/oxview-%2").arg(tmp).arg(::geteuid());
    }
    void TearDown() override {
        HandOffProgramTest::TearDown();
        for (const auto& [name, wasSet, value] : saved)
            if (wasSet)
                qputenv(name, value);
            else
                qunsetenv(name);
    }
    // "oxview-<uid>" in the temporary folder, as another user makes it.
    void plantAnotherUsersFolder() {
        ASSERT_TRUE(QDir().mkdir(taken));
        ASSERT_EQ(::chown(QFile::encodeName(taken).constData(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(taken).constData(), 0700), 0);
    }
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("XDG_RUNTIME_DIR");
        env.insert("TMPDIR", tmp);
        env.insert("XDG_CACHE_HOME", cache);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", QString::fromStdString(dir.file("home")));
        return env;
    }
    // What the temporary folder holds besides the taken name and Qt's own runtime folder
    // (which Qt makes there without XDG_RUNTIME_DIR).
    QStringList leftInTmp() const {
        QStringList names = QDir(tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                QDir::NoDotAndDotDot);
        names.removeAll(QFileInfo(taken).fileName());
        names.removeIf([](const QString& name) { return name.startsWith("runtime-"); });
        return names;
    }

    std::vector<std::tuple<const char*, bool, QByteArray>> saved;
    QString tmp, cache, taken;
};

TEST_F(RuntimeFallbackTest, TwoCopiesMeetInTheCacheFolderWhenAnotherUserHasTakenTheirs) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make a folder of another user here";
    plantAnotherUsersFolder();
    // This copy finds its folder as the program does.
    const oxplatform::RuntimeFolder found = oxplatform::privateRuntimeFolder();
    ASSERT_TRUE(found.shared);
    ASSERT_EQ(found.path, QStringLiteral("%1/oxview-%2").arg(cache).arg(::geteuid()));
    runtime = found;
    startRunningCopy();

    second.setProcessEnvironment(environment());
    second.setWorkingDirectory(elsewhere);
    second.start(OXVIEW_PROGRAM, {"/A", "a.bmp", "b.bmp"});
    ASSERT_TRUE(second.waitForStarted(10000));
    ASSERT_TRUE(secondEnded(20000)) << "the names go to the running copy";
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(waiting(), (QStringList{elsewhere + "/a.bmp", elsewhere + "/b.bmp"}));
    EXPECT_TRUE(leftInTmp().isEmpty()) << leftInTmp().join(", ").toStdString();
    EXPECT_TRUE(QDir(taken).isEmpty());
}

TEST_F(RuntimeFallbackTest, AFolderOfOneRunGoesWhenTheRunEnds) {
    // The name is taken in the temporary folder, and the cache folder is open to everyone: no
    // folder can be shared, and this copy runs in one of its own.
    ASSERT_TRUE(QDir().mkdir(taken));
    ASSERT_EQ(::chmod(QFile::encodeName(taken).constData(), 0755), 0);
    ASSERT_TRUE(QDir().mkdir(cache));
    ASSERT_EQ(::chmod(QFile::encodeName(cache).constData(), 0777), 0);
    // The program runs from a folder of the test, where its settings go too.
    const QString program = QString::fromStdString(dir.file("program")) + "/oxview";
    ASSERT_TRUE(QFile::copy(OXVIEW_PROGRAM, program));

    second.setProcessEnvironment(environment());
    second.setWorkingDirectory(elsewhere);
    second.start(program, {"a.bmp"});
    ASSERT_TRUE(second.waitForStarted(10000));
    QString runFolder;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QStringList left = leftInTmp();
            if (left.size() != 1) return false;
            runFolder = tmp + "/" + left.front();
            return !QDir(runFolder).entryList({"oxview-*.sock"}, QDir::System).isEmpty();
        },
        20000))
        << "the copy listens in a folder of its own";
    EXPECT_TRUE(QFileInfo(runFolder + "/" + oxplatform::kInstanceLockName).isFile());

    second.terminate();
    ASSERT_TRUE(secondEnded(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_TRUE(leftInTmp().isEmpty()) << leftInTmp().join(", ").toStdString();
    EXPECT_TRUE(QDir(taken).isEmpty());
}

}  // namespace
