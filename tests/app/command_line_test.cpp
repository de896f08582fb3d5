// The command line read against real files and folders in a temporary folder, with the message
// boxes answered and recorded through the message seam.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/program.h"
#include "app/titles.h"
#include "platform/message_seam.h"
#include "qstring_printer.h"

namespace {

using oxapp::CommandLine;
using oxapp::readCommandLine;

// A folder holding "a.tif", "-dash.tif", a folder "sub" with "b.tif", and "link.tif", a
// symbolic link to "a.tif".
class CommandLineTest : public ::testing::Test {
  protected:
    // "gone.tif" is not created, so "dangling.tif" is a link to nothing. It has to read as a
    // missing file, while "link.tif" reads as the file it points to.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
        // The folder has to come before the files, because opening a file for writing does not
        // create its parent folder and "sub/b.tif" would fail in touch().
        ASSERT_TRUE(QDir(root).mkdir("sub"));
        for (const char* name : {"a.tif", "-dash.tif", "sub/b.tif"}) touch(name);
        ASSERT_TRUE(QFile::link(path("a.tif"), path("link.tif")));
        ASSERT_TRUE(QFile::link(path("gone.tif"), path("dangling.tif")));
        // Each message box is recorded and answered with Ok at once, so a case that reports a bad
        // argument does not wait for a user.
        oxplatform::setMessageResponder([this](const oxplatform::MessageRecord& m) {
            messages.push_back(m);
            return oxplatform::MessageAnswer::Ok;
        });
    }
    // The responder holds a pointer to this fixture, so it is taken out before the fixture is
    // destroyed.
    void TearDown() override { oxplatform::setMessageResponder(nullptr); }

    // Opening for writing is enough to create the file, and the QFile closes it on return. The
    // files stay empty, since these tests look at names and not at contents.
    void touch(const QString& name) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // An empty name gives the folder with a slash at its end. Cases with an empty `typedIn`
    // therefore also check that joining "a.tif" to such a folder yields one slash and not two.
    QString path(const QString& name) const { return root + "/" + name; }

    // `text` with "%T" standing for the temporary folder.
    QString expand(const QString& text) const { return QString(text).replace("%T", root); }
    // Keeps the order and the number of entries, so the result can be compared directly with the
    // pending files or the recorded texts.
    QStringList expand(const QStringList& texts) const {
        QStringList out;
        for (const QString& t : texts) out << expand(t);
        return out;
    }

    // Deletes the folder and what is in it when the fixture is destroyed.
    QTemporaryDir dir;
    QString root;
    // In the order shown. A test that reads more than one command line has to clear it in between.
    std::vector<oxplatform::MessageRecord> messages;
};

// The message quotes the argument as it was typed, not the full path it was resolved to: "sub" is
// reported as "sub". A "%T" in the argument is expanded later, together with the whole text.
QString notFound(const QString& argument) {
    return "File \"" + argument + "\" not found.";
}
QString invalid(const QString& argument) {
    return "Invalid Command Line Switch \"" + argument + "\" - Ignored.";
}

// One command line and all that must come of it. A new switch needs a field here and a check in
// the loop below.
struct Case {
    const char* name;
    QStringList arguments;  // "%T" is the temporary folder
    // The folder that relative names start from: "../a.tif" typed in "sub" gives "%T/a.tif".
    const char* typedIn;    // relative to the temporary folder
    QStringList files;
    // Whole texts in the order of the arguments that caused them, one box for each bad argument.
    QStringList messages;
    // In the table `startMaximized` is false only when a file was found and /F was not given:
    // "a.tif" gives false, "a.tif /F" and "nope.tif" give true. `handOff` is true for /A, unless
    // /P is there too.
    bool handOff, keepMaximized, maximizeFirst, printMode, startMaximized;
};

// Switch letters: A hand-off, F keep maximised, M maximise the first image, P print mode.
const Case kCases[] = {
    {"no arguments", {}, "", {}, {}, false, false, false, false, true},
    {"/A", {"/A"}, "", {}, {}, true, false, false, false, true},
    {"/a", {"/a"}, "", {}, {}, true, false, false, false, true},
    {"/F", {"/F"}, "", {}, {}, false, true, false, false, true},
    {"/f", {"/f"}, "", {}, {}, false, true, false, false, true},
    {"/M", {"/M"}, "", {}, {}, false, false, true, false, true},
    {"/m", {"/m"}, "", {}, {}, false, false, true, false, true},
    {"/P", {"/P"}, "", {}, {}, false, false, false, true, true},
    {"/p", {"/p"}, "", {}, {}, false, false, false, true, true},
    {"three characters", {"/AF"}, "", {}, {invalid("/AF")}, false, false, false, false, true},
    {"unknown letter", {"/X"}, "", {}, {invalid("/X")}, false, false, false, false, true},
    {"slash alone names the root folder",
     {"/"},
     "",
     {},
     {notFound("/")},
     false,
     false,
     false,
     false,
     true},
    {"invalid switch among valid ones",
     {"/M", "/Q", "/F"},
     "",
     {},
     {invalid("/Q")},
     false,
     true,
     true,
     false,
     true},
    {"existing file", {"a.tif"}, "", {"%T/a.tif"}, {}, false, false, false, false, false},
    {"file and /F", {"a.tif", "/F"}, "", {"%T/a.tif"}, {}, false, true, false, false, true},
    {"/F before the file", {"/F", "a.tif"}, "", {"%T/a.tif"}, {}, false, true, false, false, true},
    {"name beginning with a minus",
     {"-dash.tif"},
     "",
     {"%T/-dash.tif"},
     {},
     false,
     false,
     false,
     false,
     false},
    {"missing name beginning with a minus",
     {"-x"},
     "",
     {},
     {notFound("-x")},
     false,
     false,
     false,
     false,
     true},
    {"missing file",
     {"nope.tif"},
     "",
     {},
     {notFound("nope.tif")},
     false,
     false,
     false,
     false,
     true},
    {"folder", {"sub"}, "", {}, {notFound("sub")}, false, false, false, false, true},
    {"absolute path",
     {"%T/sub/b.tif"},
     "sub",
     {"%T/sub/b.tif"},
     {},
     false,
     false,
     false,
     false,
     false},
    {"missing absolute path",
     {"%T/nope.tif"},
     "",
     {},
     {notFound("%T/nope.tif")},
     false,
     false,
     false,
     false,
     true},
    {"absolute folder", {"%T/sub"}, "", {}, {notFound("%T/sub")}, false, false, false, false, true},
    {"relative name from another folder",
     {"b.tif", "../a.tif"},
     "sub",
     {"%T/sub/b.tif", "%T/a.tif"},
     {},
     false,
     false,
     false,
     false,
     false},
    {"names are cleaned",
     {"./sub//b.tif"},
     "",
     {"%T/sub/b.tif"},
     {},
     false,
     false,
     false,
     false,
     false},
    {"symbolic link kept as named",
     {"link.tif"},
     "",
     {"%T/link.tif"},
     {},
     false,
     false,
     false,
     false,
     false},
    {"dangling link",
     {"dangling.tif"},
     "",
     {},
     {notFound("dangling.tif")},
     false,
     false,
     false,
     false,
     true},
    {"empty argument", {""}, "", {}, {notFound("")}, false, false, false, false, true},
    {"order kept, missing names dropped",
     {"sub/b.tif", "nope", "a.tif"},
     "",
     {"%T/sub/b.tif", "%T/a.tif"},
     {notFound("nope")},
     false,
     false,
     false,
     false,
     false},
    {"print mode clears the hand-off",
     {"/P", "/A", "a.tif"},
     "",
     {"%T/a.tif"},
     {},
     false,
     false,
     false,
     true,
     false},
    {"hand-off with files",
     {"/A", "a.tif"},
     "",
     {"%T/a.tif"},
     {},
     true,
     false,
     false,
     false,
     false},
    {"switches before the end of options still count",
     {"/M", "--", "a.tif"},
     "",
     {"%T/a.tif"},
     {},
     false,
     false,
     true,
     false,
     false},
    {"after the end of options switches and options are names",
     {"--", "/A", "/x", "--help", "--"},
     "",
     {},
     {notFound("/A"), notFound("/x"), notFound("--help"), notFound("--")},
     false,
     false,
     false,
     false,
     true},
    {"only missing files stay maximised",
     {"nope"},
     "",
     {},
     {notFound("nope")},
     false,
     false,
     false,
     false,
     true},
};

// Runs the whole table in one test on one set of files, which is possible because reading a
// command line leaves the folder as it was.
TEST_F(CommandLineTest, ArgumentsGiveFlagsFilesAndMessages) {
    for (const Case& c : kCases) {
        // Adds the case's name to a failure, which would otherwise show only the line inside the
        // loop.
        SCOPED_TRACE(c.name);
        // Without this the boxes of earlier cases would be counted again in this one.
        messages.clear();
        const CommandLine result = readCommandLine(expand(c.arguments), path(c.typedIn));
        EXPECT_EQ(result.PendingFiles, expand(c.files));
        EXPECT_EQ(result.HandOff, c.handOff);
        EXPECT_EQ(result.KeepMaximized, c.keepMaximized);
        EXPECT_EQ(result.MaximizeFirstImage, c.maximizeFirst);
        EXPECT_EQ(result.PrintMode, c.printMode);
        EXPECT_EQ(result.StartMaximized, c.startMaximized);
        // The texts are gathered first and compared as a list, so a missing box, an extra one or a
        // wrong order fails as well as a wrong text.
        QStringList texts;
        for (const auto& m : messages) {
            texts << m.text;
            EXPECT_EQ(m.owner, nullptr);
            EXPECT_EQ(m.caption, oxapp::ProgramTitle());
            EXPECT_EQ(m.buttons, oxplatform::MessageButtons::Ok);
        }
        EXPECT_EQ(texts, expand(c.messages));
    }
}

// What the early look at the options must answer, before names and switches are read in full.
struct EarlyCase {
    const char* name;
    QStringList arguments;
    oxapp::EarlyExit exit;
    // The option as typed, value included, as in "--help=all"; empty when `exit` is None.
    const char* option;
};

// Only words with two minuses count as options here: "-help" and "-" are left to be read as names,
// and a bare "--" ends the search.
const EarlyCase kEarlyCases[] = {
    {"no arguments", {}, oxapp::EarlyExit::None, ""},
    {"names and switches only", {"/A", "a.tif", "-x", "-"}, oxapp::EarlyExit::None, ""},
    {"help", {"--help"}, oxapp::EarlyExit::Usage, "--help"},
    {"version after a name", {"a.tif", "--version"}, oxapp::EarlyExit::Version, "--version"},
    {"unknown option", {"/M", "--bogus", "a.tif"}, oxapp::EarlyExit::UnknownOption, "--bogus"},
    {"options are case-sensitive", {"--HELP"}, oxapp::EarlyExit::UnknownOption, "--HELP"},
    {"an option takes no value", {"--help=all"}, oxapp::EarlyExit::UnknownOption, "--help=all"},
    {"the first option decides", {"--help", "--bogus"}, oxapp::EarlyExit::Usage, "--help"},
    {"an unknown first option decides",
     {"--bogus", "--help"},
     oxapp::EarlyExit::UnknownOption,
     "--bogus"},
    {"nothing after the end of options", {"--", "--help", "--x"}, oxapp::EarlyExit::None, ""},
    {"one minus is a name", {"-help"}, oxapp::EarlyExit::None, ""},
};

// Needs no fixture, as the answer depends on the words alone: "a.tif" does not exist here and
// changes nothing.
TEST(EarlyOptions, TheFirstOptionBeforeTheEndOfOptionsDecides) {
    for (const EarlyCase& c : kEarlyCases) {
        SCOPED_TRACE(c.name);
        const oxapp::EarlyRequest request = oxapp::readEarlyOptions(c.arguments);
        EXPECT_EQ(request.exit, c.exit);
        EXPECT_EQ(request.option, QString(c.option));
    }
}

// A word after one slash is a switch only when it names nothing: "/tmp" is a folder.
TEST_F(CommandLineTest, ExistingNameAfterOneSlashIsAPath) {
    // Section 1 is the first folder name, since section 0 is the empty text before the leading
    // slash: "/tmp/abc" gives "tmp", and so "/tmp".
    const QString top = "/" + root.section('/', 1, 1);
    // The test proves something only if the name really exists as a folder.
    ASSERT_TRUE(QFileInfo(top).isDir());
    readCommandLine({top}, root);
    ASSERT_EQ(messages.size(), 1u);
    // The text tells the two readings apart. As a switch the word would be called invalid, but as
    // a path it is a folder, which cannot be opened as an image and counts as not found.
    EXPECT_EQ(messages[0].text, notFound(top));
}

// The answers are 0 for nothing there, 1 for a file and 2 for a folder. Links are judged by their
// target, so a dangling one gives 0, and so does an empty name.
TEST_F(CommandLineTest, CheckPathTellsMissingFileAndFolder) {
    EXPECT_EQ(oxapp::CheckPath(path("a.tif")), 1);
    EXPECT_EQ(oxapp::CheckPath(path("link.tif")), 1);
    EXPECT_EQ(oxapp::CheckPath(path("sub")), 2);
    EXPECT_EQ(oxapp::CheckPath(path("nope.tif")), 0);
    EXPECT_EQ(oxapp::CheckPath(path("dangling.tif")), 0);
    EXPECT_EQ(oxapp::CheckPath(""), 0);
}

TEST_F(CommandLineTest, AdoptingStoresTheProgramWideState) {
    oxapp::Program program;
    // A name already waiting shows that adopting adds to the list and does not replace it.
    program.PendingFiles = QStringList{"/earlier.tif"};

    const CommandLine result = readCommandLine({"/M", "/P", "a.tif"}, root);
    oxapp::adoptCommandLine(result, program);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(program.PendingFiles, (QStringList{"/earlier.tif", path("a.tif")}));
    EXPECT_TRUE(program.PrintMode);
    EXPECT_TRUE(program.MaximizeFirstImage);
    // False because "a.tif" was found and /F was not given.
    EXPECT_FALSE(program.StartMaximized);
}

// The base title also names the section of the settings file that the frame's tests write and
// read, so changing a character of it would leave stored settings unread. The lengths catch a
// stray or lost space.
TEST(Titles, BaseAndProgramTitle) {
    EXPECT_EQ(oxapp::BaseTitle(), "Orvex' for Windows Image File Viewer Version 1.00");
    EXPECT_EQ(oxapp::BaseTitle().size(), 49);
    EXPECT_EQ(oxapp::ProgramTitle(),
              "Orvex' for Windows Image File Viewer Version 1.01h 32-bit Version");
    EXPECT_EQ(oxapp::ProgramTitle().size(), 65);
}

}  // namespace
