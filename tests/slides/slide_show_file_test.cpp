// Slide show files on real files in a temporary folder: the line rules, integers and booleans,
// recognising option lines, folders and their records, the options applied and the conversion
// message, a round trip, and the writer's failures.
#include "slides/slide_show_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/qstring_printer.h"

namespace oxslides {
// GoogleTest finds this function through the namespace of its argument, so it has to stand in
// oxslides to be used when a comparison of options fails. The values appear in the order in which
// the tests write them in braces.
void PrintTo(const SlideShowOptions& o, std::ostream* os) {
    *os << "{" << o.SlideShowSlides << ", " << o.ShowFileNames << ", " << o.SlideTime << ", "
        << o.SlideRemoveBadFiles << ", " << o.SlideRotatedPattern << ", " << o.RandomizeShow << "}";
}
}  // namespace oxslides

namespace {

using oxslides::freshSlideOptions;
using oxslides::ReadSlideShow;
using oxslides::SlideFolders;
using oxslides::SlideShowOptions;
using oxslides::SlideShowRead;
using oxslides::TSlideOptions;

// Each test gets its own temporary folder, folder records and option values. read() changes the
// last two and does not reset them, so a second read in one test starts from what the first one
// left.
class SlideShowFileTest : public ::testing::Test {
  protected:
    QString file(const QString& name) const { return dir.filePath(name); }
    // Opening for writing empties an earlier file of the same name, so repeated calls replace the
    // show. The file is closed when out goes out of scope, and the bytes are therefore on disk
    // before the caller reads them.
    QString write(const QByteArray& bytes, const QString& name = "show.SLD") const {
        QFile out(file(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return out.fileName();
    }
    SlideShowRead read(const QByteArray& bytes) {
        return ReadSlideShow(write(bytes), folders, values);
    }
    static QStringList names(const SlideShowRead& r) {
        QStringList out;
        for (const auto& entry : r.entries) out << entry.Name;
        return out;
    }
    // Joins folder and name, while names() gives the bare file name. Tests use this one where it
    // matters which folder an entry was placed in.
    static QStringList paths(const SlideShowRead& r) { return oxslides::fullPaths(r.entries); }
    QString folder() const { return dir.path() + "/"; }

    QTemporaryDir dir;
    // Entries that were read point to records in here, so it has to live as long as the results
    // that are compared.
    SlideFolders folders;
    // Values other than the writer's defaults, so that an option left alone shows.
    SlideShowOptions values{3, true, 7000, true, true, true};
};

// --- Lines -----------------------------------------------------------------------------------

TEST(SlideShowLines, FollowTheCarriageReturnRules) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList lines;
    };
    // The literal that starts with \x1a is split in two because a hexadecimal escape takes all hex
    // digits that follow: written in one piece, the "a" would become part of the escape.
    const Case cases[] = {
        {"carriage return and line feed", "a\r\nb\r\n", {"a", "b"}},
        {"carriage returns only", "a\rb\r", {"a", "b"}},
        {"last line without an end", "a\r\nb", {"a", "b"}},
        {"a lone line feed is part of the line", "a\nb\r\n", {"a\nb"}},
        {"only one line feed after a return is skipped", "a\r\n\nb\r\n", {"a", "\nb"}},
        {"two returns make an empty line", "a\r\r\nb", {"a", "", "b"}},
        {"nothing after a Ctrl-Z is read", "a\r\nb\x1a\r\nc\r\n", {"a", "b"}},
        {"a Ctrl-Z first ends everything",
         "\x1a"
         "a\r\n",
         {}},
        {"an empty file", "", {}},
        {"a byte order mark is not text", "\xEF\xBB\xBF@Time ->1\r\n", {"@Time ->1"}},
        {"UTF-8 names", "/bilder/\xC3\xA4pfel.jpg\r\n", {QString::fromUtf8("/bilder/äpfel.jpg")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(oxslides::slideShowLines(c.bytes), c.lines);
    }
}

// --- Values ----------------------------------------------------------------------------------

TEST(SlideInteger, ReadsAsTheFrameworkDoes) {
    // An empty value means that the text is refused as a whole; no part of it is used, so "12abc"
    // is not 12.
    struct Case {
        const char* text;
        std::optional<qint32> value;
    };
    // "$" starts a hexadecimal number, after the sign if there is one: -$10 is -16. Hex digits may
    // fill all 32 bits, so $FFFFFFFF is -1, while $100000000 needs a 33rd bit and is refused.
    // Decimal numbers must lie within the signed range. Spaces may stand in front, but not behind
    // or after the sign, and a tab is no space.
    const Case cases[] = {
        {"2500", 2500},
        {"   42", 42},
        {"+7", 7},
        {"-7", -7},
        {"007", 7},
        {"$1F", 31},
        {"$ff", 255},
        {"-$10", -16},
        {"$FFFFFFFF", -1},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<qint32>::min()},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999", std::nullopt},
        {"$100000000", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"abc", std::nullopt},
        {"12abc", std::nullopt},
        {"5 ", std::nullopt},
        {"- 5", std::nullopt},
        {"\t5", std::nullopt},
        {"0x10", std::nullopt},
        {"1.5", std::nullopt},
        {"$1G", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(oxslides::slideInteger(c.text), c.value);
    }
}

// The text is compared whole and is not trimmed, so one space before or after the word already
// makes it false. Nothing is reported as an error.
TEST(SlideBoolean, OnlyTrueInAnyLetterCaseIsTrue) {
    for (const char* text : {"True", "TRUE", "true", "tRUE"})
        EXPECT_TRUE(oxslides::slideBoolean(text)) << text;
    for (const char* text : {"False", "", "1", "Yes", "True ", " True", "Truth"})
        EXPECT_FALSE(oxslides::slideBoolean(text)) << text;
}

// --- Option lines ----------------------------------------------------------------------------

TEST(ParseOptionLine, MatchesTheNameUpToTheFirstArrowOnce) {
    // The same options go through all the calls below, so the order of the calls matters: the time
    // line that succeeds sets Found, and the later one is refused because of it.
    TSlideOptions options = freshSlideOptions();
    // Stands in for the question whether a line names an existing file, so that no disk is needed.
    // everyFile below gives the opposite answer.
    const auto noFile = [](const QString&) { return false; };
    EXPECT_FALSE(oxslides::ParseOptionLine("@Time", options, noFile)) << "no \">\"";
    // The space before the arrow belongs to the option's name, so a line without it matches
    // nothing.
    EXPECT_FALSE(oxslides::ParseOptionLine("@Time->5000", options, noFile));
    EXPECT_FALSE(oxslides::ParseOptionLine("@Tim ->5000", options, noFile));
    EXPECT_TRUE(oxslides::ParseOptionLine("@TIME -> 5>0", options, noFile));
    EXPECT_EQ(options[oxslides::kTimeOption].Value, " 5>0") << "everything after the first \">\"";
    EXPECT_TRUE(options[oxslides::kTimeOption].Found);
    EXPECT_FALSE(oxslides::ParseOptionLine("@Time ->1000", options, noFile)) << "found already";
    EXPECT_EQ(options[oxslides::kTimeOption].Value, " 5>0");
    EXPECT_TRUE(oxslides::ParseOptionLine("@rotated ->", options, noFile));
    // A line with nothing after the arrow still counts as the option, with an empty value.
    EXPECT_EQ(options[oxslides::kRotatedOption].Value, "");
    const auto everyFile = [](const QString&) { return true; };
    EXPECT_FALSE(oxslides::ParseOptionLine("@Show_File_Names ->True", options, everyFile))
        << "a line naming an existing file is a path";
}

// --- Reading ---------------------------------------------------------------------------------

TEST_F(SlideShowFileTest, ARoundTripKeepsEntriesOrderOptionsAndFolderLetterCase) {
    // Pics and pics differ in one letter's case, and Pics comes back at the end after two other
    // folders. Five paths must therefore give three records, and the last entry has to find the
    // first record again.
    const QStringList shown = {"/data/Pics/A.TIF", "/data/Pics/b.gif", "/data/pics/Page1.pcx",
                               "/data/Scans/x.jpg", "/data/Pics/c.bmp"};
    const SlideShowOptions saved{2, true, 3000, false, false, true};
    QString error;
    ASSERT_TRUE(oxslides::WriteSlideShow(file("show.SLD"), shown, saved, &error))
        << error.toStdString();

    QFile bytes(file("show.SLD"));
    ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
    const QByteArray text = bytes.readAll();
    // Five paths and six option lines make eleven line ends.
    EXPECT_EQ(text.count("\r\n"), shown.size() + 6) << "one line each, ended by CR LF";
    EXPECT_TRUE(
        text.endsWith("/data/Pics/c.bmp\r\n@Number_of_Slides ->2\r\n@Show_File_Names ->True\r\n"
                      "@Time ->3000\r\n@Remove_Bad_Files ->False\r\n@Rotated ->False\r\n"
                      "@Randomize_Show ->True\r\n"));

    // Each of the six values differs from the saved one, so the comparison at the end succeeds
    // only if every option was read from the file.
    SlideShowOptions loaded{4, false, 9000, true, true, false};
    const SlideShowRead r = ReadSlideShow(file("show.SLD"), folders, loaded);
    EXPECT_TRUE(r.opened);
    EXPECT_FALSE(r.conversionError);
    EXPECT_EQ(paths(r), shown);
    EXPECT_EQ(names(r), (QStringList{"A.TIF", "b.gif", "Page1.pcx", "x.jpg", "c.bmp"}));
    ASSERT_EQ(folders.count(), 3) << "Pics and pics are two folders here";
    QStringList records;
    for (const auto& record : folders.records()) records << record.Folder;
    // Records stand in the order in which their folders were first met, not sorted.
    EXPECT_EQ(records, (QStringList{"/data/Pics/", "/data/pics/", "/data/Scans/"}));
    EXPECT_EQ(r.entries[0].Folder, r.entries[4].Folder) << "a folder met again joins its record";
    EXPECT_EQ(loaded, saved);
}

TEST_F(SlideShowFileTest, OnlyPathLinesLeaveEveryOptionAsItWas) {
    const SlideShowOptions before = values;
    const SlideShowRead r = read("/p/a.jpg\r\n/p/b.jpg\r\n");
    EXPECT_EQ(names(r), (QStringList{"a.jpg", "b.jpg"}));
    EXPECT_EQ(values, before);
    for (const auto& option : r.options) EXPECT_FALSE(option.Found);
}

TEST_F(SlideShowFileTest, OnlyOptionLinesLoadNoEntry) {
    const SlideShowRead r = read("@Number_of_Slides ->4\r\n@Show_File_Names ->false\r\n");
    EXPECT_TRUE(r.entries.empty());
    EXPECT_EQ(folders.count(), 0);
    EXPECT_EQ(values.SlideShowSlides, 4);
    EXPECT_FALSE(values.ShowFileNames);
    // An option without a line keeps the value the caller passed in, here the fixture's 7000.
    EXPECT_EQ(values.SlideTime, 7000);
}

TEST_F(SlideShowFileTest, OptionLinesMayStandAnywhereAndMisspeltOnesAreEntries) {
    // Three lines look like a time. The first counts, the one without a space before the arrow
    // matches no option, and the last comes too late because the time is already found. The two
    // refused lines become entries.
    const SlideShowRead r = read(
        "@Rotated ->false\r\n/p/a.jpg\r\n@TIME ->5000\r\n/p/b.jpg\r\n@Time->6000\r\n"
        "@Time ->2500\r\n@Remove_Bad_Files ->TRUE\r\n/q/c.jpg\r\n");
    EXPECT_EQ(values.SlideTime, 5000) << "capitals match; the second time line does not";
    EXPECT_FALSE(values.SlideRotatedPattern);
    EXPECT_TRUE(values.SlideRemoveBadFiles);
    // The refused lines have no folder of their own, so they are taken as file names beside the
    // show file.
    EXPECT_EQ(paths(r), (QStringList{"/p/a.jpg", "/p/b.jpg", folder() + "@Time->6000",
                                     folder() + "@Time ->2500", "/q/c.jpg"}));
}

TEST_F(SlideShowFileTest, AnyTimeIsTakenAsItStands) {
    read("@Time ->2500\r\n");
    EXPECT_EQ(values.SlideTime, 2500);
    // This line is accepted although the read before it had a time line as well: which options
    // were found is kept for one read, not from one to the next. Negative times are not refused.
    read("@Time ->-20\r\n");
    EXPECT_EQ(values.SlideTime, -20);
}

TEST_F(SlideShowFileTest, ANumberThatIsNoIntegerStopsTheOptionsAfterIt) {
    // Starts from values that each valid option line below would change, so an option applied
    // after the failing one would show.
    values = {1, false, 1000, false, false, false};
    // The failing time stands in the middle: the number of slides and the file names are applied
    // before it, the three options behind it are not. The path after all of them is still read,
    // because a bad value stops the options and not the entries.
    const SlideShowRead r = read(
        "/p/a.jpg\r\n@Number_of_Slides ->3\r\n@Show_File_Names ->True\r\n@Time ->abc\r\n"
        "@Remove_Bad_Files ->True\r\n@Rotated ->True\r\n@Randomize_Show ->True\r\n/p/b.jpg\r\n");
    ASSERT_TRUE(r.conversionError);
    EXPECT_EQ(*r.conversionError, "'abc' is not a valid integer value");
    EXPECT_EQ(names(r), (QStringList{"a.jpg", "b.jpg"})) << "every entry is still read";
    EXPECT_EQ(values, (SlideShowOptions{3, true, 1000, false, false, false}))
        << "the options before the time are applied, none after it";

    // Goes on with the values the first read left, 3 slides and names shown. The bad value is now
    // the first option, so not even the valid line after it is applied.
    const SlideShowRead slides = read("@Number_of_Slides -> 2x\r\n@Show_File_Names ->False\r\n");
    ASSERT_TRUE(slides.conversionError);
    // The message quotes the value as it stands, with its leading space. The space itself is
    // allowed; the "x" makes the number invalid.
    EXPECT_EQ(*slides.conversionError, "' 2x' is not a valid integer value");
    EXPECT_EQ(values.SlideShowSlides, 3);
    EXPECT_TRUE(values.ShowFileNames);
}

TEST_F(SlideShowFileTest, NumbersOfImagesOutsideOneToFourAreReadAsTheyStand) {
    read("@Number_of_Slides ->9\r\n");
    EXPECT_EQ(values.SlideShowSlides, 9);
    // A hexadecimal zero, read as 0 and kept like the 9 above: reading does not limit the number
    // to what a slide can show.
    read("@Number_of_Slides ->$0\r\n");
    EXPECT_EQ(values.SlideShowSlides, 0);
}

TEST_F(SlideShowFileTest, FoldersAreComparedWithTheirLetterCase) {
    const SlideShowRead r =
        read("/m/Pics/a.jpg\r\n/m/Pics/b.jpg\r\n/m/PICS/c.jpg\r\n/m/Pics/d.jpg\r\n");
    ASSERT_EQ(r.entries.size(), 4u);
    EXPECT_EQ(r.entries[0].Folder, r.entries[1].Folder);
    EXPECT_NE(r.entries[1].Folder, r.entries[2].Folder);
    EXPECT_EQ(r.entries[2].Folder->Folder, "/m/PICS/") << "not upper-cased: it is another folder";
    // PICS came in between, so the search for a folder has to go through all known records and not
    // just compare with the one used last.
    EXPECT_EQ(r.entries[3].Folder, r.entries[0].Folder);
    EXPECT_EQ(folders.count(), 2);
}

TEST_F(SlideShowFileTest, FoldersAlreadyKnownToTheBuilderAreJoined) {
    // A record made before the read, as the builder has for a folder it has shown. The entry must
    // point to this very record, and the count must stay at 1.
    const oxslides::TSlideFolder* known = folders.AddFolder("/m/Pics/");
    const SlideShowRead r = read("/m/Pics/a.jpg\r\n");
    ASSERT_EQ(r.entries.size(), 1u);
    EXPECT_EQ(r.entries[0].Folder, known);
    EXPECT_EQ(folders.count(), 1);
}

TEST_F(SlideShowFileTest, EmptyLinesArePassedOverAndNamesWithoutFolderAreBesideTheShow) {
    const SlideShowRead r =
        read("\r\nalone.jpg\r\n\r\n/p/a.jpg\r\nnext.jpg\r\nsub/../sub/c.jpg\r\n");
    // next.jpg follows a line from /p/ but does not take over that folder; a bare name goes beside
    // the show file wherever it stands. "sub/../sub" is reduced to "sub", and the two empty lines
    // leave no entry.
    EXPECT_EQ(paths(r), (QStringList{folder() + "alone.jpg", "/p/a.jpg", folder() + "next.jpg",
                                     folder() + "sub/c.jpg"}));
    EXPECT_EQ(r.entries[0].Folder, r.entries[2].Folder);
}

TEST_F(SlideShowFileTest, ALineNamingAnExistingFileIsAPathEvenWhenItLooksLikeAnOption) {
    // Creates a file whose name is spelled exactly like an option line, in the folder of the show.
    write("x", "@Time ->100");
    const SlideShowRead r = read("@Time ->100\r\n@Time ->200\r\n");
    EXPECT_EQ(paths(r), QStringList{folder() + "@Time ->100"});
    // The first line was taken as a path and did not use up the time option, so the second line
    // can still set it to 200.
    EXPECT_EQ(values.SlideTime, 200);
}

TEST_F(SlideShowFileTest, AFileWrittenWithCarriageReturnsOnlyReadsWhole) {
    const SlideShowRead r = read("/p/a.jpg\r/p/b.jpg\r@Number_of_Slides ->2\r@Time ->1000\r");
    EXPECT_EQ(names(r), (QStringList{"a.jpg", "b.jpg"}));
    EXPECT_EQ(values.SlideShowSlides, 2);
    EXPECT_EQ(values.SlideTime, 1000);
}

TEST_F(SlideShowFileTest, NothingAfterACtrlZIsRead) {
    // The Ctrl-Z comes straight after 1000 and ends that line, so the time is still read. The path
    // and the @Rotated line behind it are lost, which leaves the fixture's true in place.
    const SlideShowRead r =
        read("/p/a.jpg\r\n@Time ->1000\x1a\r\n/p/b.jpg\r\n@Rotated ->False\r\n");
    EXPECT_EQ(names(r), QStringList{"a.jpg"});
    EXPECT_EQ(values.SlideTime, 1000);
    EXPECT_TRUE(values.SlideRotatedPattern);
}

TEST_F(SlideShowFileTest, AFileThatCannotBeOpenedReadsAsEmpty) {
    const SlideShowOptions before = values;
    const SlideShowRead r = ReadSlideShow(file("missing.SLD"), folders, values);
    EXPECT_FALSE(r.opened);
    EXPECT_TRUE(r.entries.empty());
    // A file that cannot be opened is reported through opened alone, not as a conversion error.
    EXPECT_FALSE(r.conversionError);
    EXPECT_EQ(values, before);
}

// --- Writing ---------------------------------------------------------------------------------

TEST_F(SlideShowFileTest, ANameTheFileCannotKeepIsRefusedAndTheOldFileKept) {
    // Known contents to compare with later: a refused write must leave every byte of them in
    // place.
    const QString show = write("/p/old.jpg\r\n");
    // A carriage return ends a line and a Ctrl-Z ends the whole file on reading, so a name holding
    // either could not be read back as it was written.
    for (const QString& bad :
         {QStringLiteral("/p/two\rlines.jpg"), QStringLiteral("/p/end\x1a.jpg")}) {
        QString error;
        // The bad name comes second, after one that could be written. The refusal must therefore
        // not leave a file with only the first line.
        EXPECT_FALSE(oxslides::WriteSlideShow(show, {"/p/a.jpg", bad}, {}, &error));
        EXPECT_TRUE(error.contains(bad)) << error.toStdString();
        QFile in(show);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        EXPECT_EQ(in.readAll(), "/p/old.jpg\r\n");
    }
    QString error;
    EXPECT_TRUE(oxslides::WriteSlideShow(show, {"/p/line\nfeed.jpg"}, {}, &error))
        << "a lone line feed reads back as it was";
    // Reads the accepted name back: a line feed that does not follow a carriage return is ordinary
    // text, so the name stays one entry.
    SlideShowRead r = ReadSlideShow(show, folders, values);
    EXPECT_EQ(paths(r), QStringList{"/p/line\nfeed.jpg"});
}

TEST_F(SlideShowFileTest, AFileThatCannotBeCreatedGivesAnError) {
    // The folder in this path does not exist, and writing must not create it.
    const QString show = file("no such folder/show.SLD");
    QString error;
    EXPECT_FALSE(oxslides::WriteSlideShow(show, {"/p/a.jpg"}, {}, &error));
    // Only the start of the message is fixed, so whatever follows the path is left open.
    EXPECT_TRUE(error.startsWith("cannot write " + show)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(show));
}

}  // namespace
