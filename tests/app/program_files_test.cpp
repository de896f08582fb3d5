// Where the program finds its help file and settings, for a build folder and for an installed
// copy, laid out in real temporary folders.
#include "app/program_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "qstring_printer.h"

namespace {

class ProgramFilesTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString make(const QString& name) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(ProgramFilesTest, ABuildFolderKeepsItsFilesBesideTheProgram) {
    const QString help = make("build/app/OXView.hlp");
    const oxapp::ProgramFiles files = oxapp::programFiles(dir.filePath("build/app"));
    EXPECT_EQ(files.helpFile, help);
    EXPECT_EQ(files.settingsFolder, dir.filePath("build/app"));
}

TEST_F(ProgramFilesTest, AnInstalledCopyReadsItsDataFolderAndKeepsNoSettingsBesideItself) {
    make("usr/bin/oxview");
    const QString help = make("usr/share/oxview/OXView.hlp");
    const oxapp::ProgramFiles files = oxapp::programFiles(dir.filePath("usr/bin"));
    EXPECT_EQ(files.helpFile, help);
    EXPECT_TRUE(files.settingsFolder.isEmpty());
}

// A help file beside the program wins: a build folder that happens to sit in a "bin" folder.
TEST_F(ProgramFilesTest, AHelpFileBesideTheProgramMakesItABuildFolder) {
    const QString beside = make("usr/bin/OXView.hlp");
    make("usr/share/oxview/OXView.hlp");
    const oxapp::ProgramFiles files = oxapp::programFiles(dir.filePath("usr/bin"));
    EXPECT_EQ(files.helpFile, beside);
    EXPECT_EQ(files.settingsFolder, dir.filePath("usr/bin"));
}

// Without any help file anywhere the program behaves as a build folder.
TEST_F(ProgramFilesTest, NoHelpFileAnywhereNamesTheOneBesideTheProgram) {
    const oxapp::ProgramFiles files = oxapp::programFiles(dir.filePath("bin"));
    EXPECT_EQ(files.helpFile, dir.filePath("bin/OXView.hlp"));
    EXPECT_EQ(files.settingsFolder, dir.filePath("bin"));
}

}  // namespace
