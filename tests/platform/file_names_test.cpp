// File masks, the order of the browse lists and the listing of real folders.
#include "platform/file_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <algorithm>

#include "support/test_images.h"

namespace {

using oxplatform::compareNamesNoCase;
using oxplatform::FileMask;
using oxplatform::FileTypes;
using oxplatform::listFiles;

// One mask tried on one name. Both are UTF-8 text and are converted before the comparison.
struct MaskCase {
    const char* mask;
    const char* name;
    bool matches;
};

TEST(FileMaskTest, MatchesAsTheOldSystemDid) {
    const MaskCase cases[] = {
        {"*.TIF", "a.tif", true},
        {"*.TIF", "b.TIF", true},
        {"*.TIF", "c.tiff", true},  // a three-character extension stands for longer ones
        {"*.TIF", "d.ti", false},
        {"*.TIF", "e.gif", false},
        {"*.TIF", "x.tif.bak", false},  // only the last extension counts
        {"*.TIF", "tif", false},
        {"*.JPE", "e.jpeg", true},
        {"*.JPE", "e.JPE", true},
        {"*.JPE", "e.jp", false},
        {"*.JFI", "x.jfif", true},
        {"*.JPEG", "x.jpegx", false},  // the rule is for three characters only
        {"*.*", "README", true},
        {"*.*", "a.b.c", true},
        {"*", "README", true},
        {"a?c.*", "abc.txt", true},
        {"a?c.*", "ac.txt", false},
        {"scan*.tif", "Scan01.TIFF", true},
        {"*.TI?", "a.tiff", true},
        {"*.GIF;*.BMP", "x.bmp", true},
        {"*.GIF; *.BMP ", "x.bmp", true},  // blanks around the parts
        {"*.GIF;*.BMP", "x.pcx", false},
        {"x", "x", true},  // the placeholder the file name field uses names no real file
        {"x", "xx", false},
        {"*.TIF", "\u00e4.TIF", true},
        {"\u00c4*.*", "\u00e4b.txt", true},  // case beyond ASCII too
        {"", "a.tif", false},
    };
    // Each pair builds its own mask, so no case depends on another; the text after the check tells
    // which pair failed.
    for (const MaskCase& c : cases)
        EXPECT_EQ(FileMask(QString::fromUtf8(c.mask)).matches(QString::fromUtf8(c.name)), c.matches)
            << c.mask << " / " << c.name;
}

TEST(FileNamesTest, ComparisonFoldsAsciiLettersOnly) {
    EXPECT_EQ(compareNamesNoCase(u"ab", u"AB"), 0);
    EXPECT_LT(compareNamesNoCase(u"aa", u"AB1"), 0);
    EXPECT_GT(compareNamesNoCase(u"abc", u"AB1"), 0);
    EXPECT_LT(compareNamesNoCase(u"ab", u"ab1"), 0);  // a prefix sorts first
    // "_" lies between the capitals and the small letters in ASCII. Folding to capitals would put
    // it after "a" instead.
    EXPECT_LT(compareNamesNoCase(u"_x", u"a"), 0);    // letters fold down, so "_" comes before them
    EXPECT_NE(compareNamesNoCase(u"\u00e4", u"\u00c4"), 0);

    // "a.tif" stands before "A.tif" on purpose. The two are equal without regard to case, and
    // std::sort keeps no order among equals, so fileNameLess must decide between them itself; the
    // capital goes first.
    QStringList names{"b.TIF", "ABC.tif", "ab1.TIF", "Abb.tif", "a.tif", "A.tif", "_z.tif"};
    std::sort(names.begin(), names.end(), oxplatform::fileNameLess);
    EXPECT_EQ(names,
              (QStringList{"_z.tif", "A.tif", "a.tif", "ab1.TIF", "Abb.tif", "ABC.tif", "b.TIF"}));
}

class ListFilesTest : public ::testing::Test {
  protected:
    // Each odd thing has a name that "*.TIF" matches, so a mask alone cannot keep it out: g is a
    // folder, h a link to a file, i a link to nothing, j a pipe and k a file without write
    // permission.
    void SetUp() override {
        for (const char* name :
             {"a.tif", "b.TIF", "c.tiff", "d.ti", "e.gif", ".f.tif", "e.jpeg", "README", "k.tif"})
            oxtest::writeFile(dir.file(name), {1, 2, 3});
        QDir().mkdir(path("g.tif"));
        // The link's target is relative and is looked up from the folder the link is in.
        ASSERT_EQ(::symlink("a.tif", dir.file("h.tif").c_str()), 0);
        ASSERT_EQ(::symlink("missing.tif", dir.file("i.tif").c_str()), 0);
        ASSERT_EQ(::mkfifo(dir.file("j.tif").c_str(), 0600), 0);
        ASSERT_EQ(::chmod(dir.file("k.tif").c_str(), 0444), 0);
    }
    QString path(const char* name) const { return QString::fromStdString(dir.file(name)); }
    // Expects the listing to succeed. With the default `types`, read-only and writable files are
    // both listed.
    QStringList list(const QString& mask, FileTypes types = {}) const {
        QStringList names;
        EXPECT_TRUE(
            listFiles(QString::fromStdString(dir.path().string()), FileMask(mask), types, names));
        return names;
    }

    oxtest::TempDir dir;
};

TEST_F(ListFilesTest, ListsPlainFilesAndLinksToThemSortedAndNeverHiddenOnes) {
    // Not the folder, the broken link, the pipe or the hidden file.
    EXPECT_EQ(list("*.TIF"), (QStringList{"a.tif", "b.TIF", "c.tiff", "h.tif", "k.tif"}));
    EXPECT_EQ(list("*.JPE"), QStringList{"e.jpeg"});
    EXPECT_TRUE(list("*.*").contains("README"));
    EXPECT_FALSE(list("*.*").contains(".f.tif"));
    EXPECT_EQ(list("x"), QStringList());
}

TEST_F(ListFilesTest, ReadOnlyFilesAreThoseWithoutAnyWriteBit) {
    // k.tif has mode 0444. The link h.tif counts as writable because the file it points to is.
    EXPECT_EQ(list("*.TIF", {.readOnly = true, .writable = false}), QStringList{"k.tif"});
    EXPECT_EQ(list("*.TIF", {.readOnly = false, .writable = true}),
              (QStringList{"a.tif", "b.TIF", "c.tiff", "h.tif"}));
    EXPECT_EQ(list("*.TIF", {.readOnly = false, .writable = false}), QStringList());
}

TEST_F(ListFilesTest, AFolderThatCannotBeReadListsNothing) {
    // Starts with a name in the list to show that a failed listing empties it and does not leave
    // old names standing.
    QStringList names{"stale"};
    EXPECT_FALSE(listFiles(path("nowhere"), FileMask("*.*"), {}, names));
    EXPECT_TRUE(names.isEmpty());
    EXPECT_EQ(oxplatform::listSubfolders(path("nowhere")), QStringList());
}

// "g.tif" is the folder made in SetUp; a folder is listed whatever its name looks like. "beta" is
// a link to a folder and counts as one. "Zeta" comes last, so case does not decide the order.
TEST_F(ListFilesTest, SubfoldersLeaveOutHiddenOnesAndFollowLinks) {
    QDir().mkdir(path("Zeta"));
    QDir().mkdir(path("alpha"));
    QDir().mkdir(path(".hidden"));
    ASSERT_EQ(::symlink("alpha", dir.file("beta").c_str()), 0);
    EXPECT_EQ(oxplatform::listSubfolders(QString::fromStdString(dir.path().string())),
              (QStringList{"alpha", "beta", "g.tif", "Zeta"}));
}

}  // namespace
