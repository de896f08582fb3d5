// Two real processes: this test's frame as the running copy, and the program itself started
// with "/A" as the second copy.
#include <sys/stat.h>

#include <QProcess>
#include <QStandardPaths>

#include "frame_fixture.h"
#include "platform/instance_lock.h"
#include "platform/runtime_folder.h"
#include "support/desktop_entry.h"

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
        frame = std::make_unique<oxapp::TOXView>(program(), std::move(s));
        frame->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !program().FirstPaint; }, 5000));
        frame->TestBufferTimer.stop();  // the names stay in the waiting list to be looked at
        return *frame;
    }
    // Starts the program from the other folder; relative names are typed there.
    void startSecond(const QStringList& arguments) {
        startFromElsewhere(OXVIEW_PROGRAM, arguments);
    }
    // Starts `program` (the second copy, or what starts it) from the other folder, in this
    // user's session: its runtime folder, no display.
    void startFromElsewhere(const QString& program, const QStringList& arguments,
                            const QProcessEnvironment& extra = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime.path);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", QString::fromStdString(dir.file("home")));
        env.insert(extra);
        second.setProcessEnvironment(env);
        second.setWorkingDirectory(elsewhere);
        second.start(program, arguments);
        ASSERT_TRUE(second.waitForStarted(10000));
    }
    // Images whose names a shell or a switch reader could break: blanks, letters beyond ASCII,
    // a leading minus, a quote and a dollar sign. Answers their absolute names, which all begin
    // with "/".
    QStringList awkwardImages() {
        QStringList names;
        for (const char* name :
             {"two words.bmp", "Ünïcödé ßild.bmp", "-dash.bmp", "it's $HOME.bmp"}) {
            names << elsewhere + "/" + QString::fromUtf8(name);
            oxtest::writeFile(names.back().toStdString(), oxtest::makeBmp24(8, 8));
        }
        return names;
    }
    bool secondEnded(int timeoutMs) {
        return QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, timeoutMs);
    }
    QStringList waiting() {
        std::lock_guard lock(program().PendingLock);
        return program().PendingFiles ? *program().PendingFiles : QStringList();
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
    program().PrintMode = true;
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

// What a launcher or file manager runs for the menu entry's "Open With": its Exec line with the
// chosen files in place of "%F".
TEST_F(HandOffProgramTest, TheDesktopEntryHandsEveryNameOverIntact) {
    startRunningCopy();
    const QStringList names = awkwardImages();
    QStringList command = oxtest::desktopEntryCommand(names);
    ASSERT_FALSE(command.isEmpty());
    ASSERT_EQ(command.takeFirst(), "oxview");
    startSecond(command);
    ASSERT_TRUE(secondEnded(20000)) << "the names should go to the running copy";
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(waiting(), names);
}

// xdg-open of a desktop without a desktop environment of its own, finding the program through
// the menu entry and the database that update-desktop-database builds from it, as installed.
TEST_F(HandOffProgramTest, XdgOpenHandsTheFileToTheRunningCopy) {
    const QString xdgOpen = QStandardPaths::findExecutable("xdg-open");
    const QString updater = QStandardPaths::findExecutable("update-desktop-database");
    if (xdgOpen.isEmpty() || updater.isEmpty())
        GTEST_SKIP() << "xdg-open (xdg-utils) or update-desktop-database is not installed";
    const QString share = QString::fromStdString(dir.file("share"));
    const QString bin = QString::fromStdString(dir.file("bin"));
    QDir().mkpath(share + "/applications");
    QDir().mkpath(bin);
    ASSERT_TRUE(QFile::copy(OXVIEW_DESKTOP_ENTRY, share + "/applications/oxview.desktop"));
    ASSERT_TRUE(QFile::link(OXVIEW_PROGRAM, bin + "/oxview"));
    ASSERT_EQ(QProcess::execute(updater, {share + "/applications"}), 0);

    startRunningCopy();
    const QString name = awkwardImages().at(1);
    QProcessEnvironment desktop;
    desktop.insert("XDG_CURRENT_DESKTOP", "X-Generic");
    desktop.insert("DISPLAY", ":0");  // xdg-open asks the desktop only when a display is named
    desktop.insert("XDG_DATA_HOME", share);
    desktop.insert("XDG_DATA_DIRS", QString::fromStdString(dir.file("no-system-entries")));
    desktop.insert("XDG_CONFIG_HOME", QString::fromStdString(dir.file("config-home")));
    desktop.insert("XDG_CONFIG_DIRS", QString::fromStdString(dir.file("no-system-config")));
    desktop.insert("PATH", bin + ":" + qEnvironmentVariable("PATH"));
    startFromElsewhere(xdgOpen, {name}, desktop);
    ASSERT_TRUE(secondEnded(20000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_EQ(waiting(), QStringList{name});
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
