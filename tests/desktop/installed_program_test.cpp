// The program as `cmake --install` lays it out under a fresh prefix: every file in its place,
// and the installed copy run as a user runs it, keeping its settings in the user's
// configuration folder, never beside itself.
#include <gtest/gtest.h>

#include <signal.h>

#include <QDir>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

class InstalledProgramTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        root = std::make_unique<QTemporaryDir>();
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(OXVIEW_CMAKE_COMMAND,
                      {"--install", OXVIEW_BINARY_DIR, "--prefix", root->filePath("usr")});
        installed = install.waitForFinished(120000) &&
                    install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0;
        installLog = QString::fromUtf8(install.readAll());
    }
    static void TearDownTestSuite() { root.reset(); }

    void SetUp() override { ASSERT_TRUE(installed) << installLog.toStdString(); }

    static QString prefix(const QString& path) { return root->filePath("usr/" + path); }

    // A user's session with no display of its own: fresh home, configuration and runtime
    // folders.
    QProcessEnvironment session(const QTemporaryDir& home) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
        QDir().mkpath(home.filePath("runtime"));
        QFile::setPermissions(home.filePath("runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return env;
    }

    static inline std::unique_ptr<QTemporaryDir> root;
    static inline bool installed = false;
    static inline QString installLog;
};

TEST_F(InstalledProgramTest, EveryFileIsInItsPlace) {
    for (const char* path :
         {"bin/oxview", "share/oxview/OXView.hlp", "share/applications/oxview.desktop",
          "share/mime/packages/oxview.xml", "share/icons/hicolor/scalable/apps/oxview.svg",
          "share/man/man1/oxview.1.gz"})
        EXPECT_TRUE(QFileInfo(prefix(path)).isFile()) << path;
    EXPECT_TRUE(QFileInfo(prefix("bin/oxview")).isExecutable());
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        QImageReader icon(prefix(QString("share/icons/hicolor/%1x%1/apps/oxview.png").arg(size)));
        EXPECT_EQ(icon.size(), QSize(size, size));
    }
    EXPECT_FALSE(QFileInfo::exists(prefix("bin/OXView.hlp"))) << "the help file is data";
}

TEST_F(InstalledProgramTest, TheInstalledCopyPrintsItsVersion) {
    QProcess program;
    program.start(prefix("bin/oxview"), {"--version"});
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(program.readAllStandardOutput().startsWith("OXView "));
}

// This test may run as root, who could write beside the program: the copy must not.
TEST_F(InstalledProgramTest, SettingsGoToTheUsersConfigurationFolder) {
    QTemporaryDir home;
    QProcess program;
    program.setProcessEnvironment(session(home));
    program.setWorkingDirectory(home.path());
    program.start(prefix("bin/oxview"), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    // The hand-off socket listens once the frame has chosen its settings file.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !QDir(home.filePath("runtime")).entryList({"*.sock"}, QDir::System).isEmpty();
        },
        30000))
        << "the installed copy did not start: " << program.readAllStandardError().toStdString();
    ::kill(program.processId(), SIGTERM);  // closes the frame as its close box would
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_TRUE(QFileInfo(home.filePath("config/OXView/OXView.ini")).isFile());
    EXPECT_FALSE(QFileInfo::exists(prefix("bin/OXView.ini")));
    EXPECT_FALSE(QFileInfo::exists(prefix("share/oxview/OXView.ini")));
}

}  // namespace
