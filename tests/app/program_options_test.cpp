// The program itself started with "--help", "--version" and unknown options on a machine without
// a display: it prints and ends before it needs one, and before it takes the start-up lock.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/command_line.h"
#include "qstring_printer.h"

namespace {

// Starts the real program as a child process and compares its exit status and both output streams
// with what the texts in oxapp say. Each run gets an environment without a display and a runtime
// folder of its own, and hands its result back in this struct. The runtime folder must still be
// empty afterwards, which shows that the program ended before it made a lock or a channel there.
struct Outcome {
    int status = -1;
    QString out;
    QString err;
};

class ProgramOptionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        runtime = dir.filePath("runtime");
        ASSERT_TRUE(QDir().mkpath(runtime));
    }

    // No display of any kind: what a terminal without X, or a build machine, offers.
    QProcessEnvironment noDisplay() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("HOME", dir.filePath("home"));
        return env;
    }

    // Runs the program to its end, for at most 20 seconds. With `outputFile` the standard output
    // goes to that file, so `out` in the result stays empty.
    Outcome run(const QStringList& arguments, const QString& outputFile = {}) {
        QProcess process;
        process.setProcessEnvironment(noDisplay());
        process.setWorkingDirectory(dir.path());
        if (!outputFile.isEmpty()) process.setStandardOutputFile(outputFile);
        process.start(OXVIEW_PROGRAM, arguments);
        EXPECT_TRUE(process.waitForFinished(20000)) << "the program should end by itself";
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "it should not abort";
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    bool runtimeFolderUntouched() const {
        // Hidden entries are listed too, so a file whose name starts with a dot also counts as a
        // trace.
        return QDir(runtime)
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
            .isEmpty();
    }

    QTemporaryDir dir;
    QString runtime;
};

struct OptionCase {
    const char* name;
    QStringList arguments;
    int status;
    QString out;  // all of standard output
    QString err;  // all of standard error
};

TEST_F(ProgramOptionsTest, OptionsPrintAndEndWithoutADisplayOrTheLock) {
    // The first option that decides wins: "--Help" is unknown because case matters, and it stands
    // before "--help", so the status is 2 and no usage is printed. "/A" and a file name before
    // "--help" do not stop the help.
    const OptionCase cases[] = {
        {"help", {"--help"}, 0, oxapp::usageText(), ""},
        {"help after names and switches", {"/A", "a.tif", "--help"}, 0, oxapp::usageText(), ""},
        {"version", {"--version"}, 0, oxapp::versionText(), ""},
        {"unknown option", {"--bogus", "a.tif"}, 2, "", oxapp::unknownOptionText("--bogus")},
        {"unknown before help", {"--Help", "--help"}, 2, "", oxapp::unknownOptionText("--Help")},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome result = run(c.arguments);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        EXPECT_TRUE(runtimeFolderUntouched()) << "no lock or channel for printing";
    }
}

TEST_F(ProgramOptionsTest, UsageNamesEverySwitchAndOption) {
    const QString usage = oxapp::usageText();
    for (const char* word : {"/A ", "/F ", "/M ", "/P ", "-- ", "--help", "--version"})
        EXPECT_TRUE(usage.contains(QString("  ") + word)) << word;
    EXPECT_TRUE(QRegularExpression("^OXView \\d+\\.\\d+\n").match(oxapp::versionText()).hasMatch())
        << oxapp::versionText().toStdString();
}

TEST_F(ProgramOptionsTest, AUsageThatCannotBeWrittenIsAFailure) {
    // The device /dev/full can be opened, but each write to it fails for lack of space, so the
    // failure shows up only when the text is written out.
    const Outcome result = run({"--help"}, "/dev/full");
    EXPECT_EQ(result.status, 1);
}

}  // namespace
