// The settings store on real files in temporary folders: values read from stored texts, the
// file a first run writes, the choice of the settings file, and failed writes.
#include "app/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>

#include "app/program.h"
#include "app/titles.h"
#include "platform/message_seam.h"
#include "prefs/display_style.h"
#include "qstring_printer.h"
#include "support/pipe_unblocker.h"

namespace {

// The settings functions are run on real files: a test writes a file, reads it into `program`
// through the fixture's wrappers, and checks the values, the bytes left on disk and the messages
// recorded. SettingsTest points at one fixed file, while SettingsFileChoiceTest first lets the
// program choose among the program folder, the configuration folder and the system profile. Where
// file modes matter, the folders are prepared first and the checks then run inside the scope of an
// AsPlainUser. This helper gives an empty array for a file that cannot be opened, so callers that
// need content check for it.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole content. A failed open fails the test but leaves only this helper, not the
// test that called it.
void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(content);
}

// A settings file with `lines` in the settings section.
QByteArray settingsText(const QByteArray& lines) {
    // The section bears the program's base title. The line end added at the back closes the last
    // key, so "SlideTime=7" can be passed as it is.
    return "[" + oxapp::BaseTitle().toUtf8() + "]\n" + lines + "\n";
}

// "nobody", who runs the checks of tests that need modes to bind.
constexpr uid_t kPlainUser = 65534;

// Folder and file modes bind root only through a user other than root, so for root this runs
// the checks of a test as the user "nobody" (the saved user id stays root, to come back).
class AsPlainUser {
  public:
    // Does nothing for a user who is not root, whom modes bind anyway. The group is switched
    // first, because after the switch of the user the right to change groups is gone.
    AsPlainUser() {
        if (geteuid() != 0) return;
        dropped_ =
            setresgid(kPlainUser, kPlainUser, 0) == 0 && setresuid(kPlainUser, kPlainUser, 0) == 0;
        EXPECT_TRUE(dropped_) << "could not run as a plain user";
    }
    // Goes back in the reverse order: the saved user id 0 allows the return to root, and root may
    // then set the group. It must run before any step that needs root again, which is why tests
    // give the object a scope of its own.
    ~AsPlainUser() {
        if (!dropped_) return;
        EXPECT_EQ(setresuid(0, 0, 0), 0);
        EXPECT_EQ(setresgid(0, 0, 0), 0);
    }
    // A copy would switch back to root a second time, possibly while the first object's scope is
    // still running.
    AsPlainUser(const AsPlainUser&) = delete;
    AsPlainUser& operator=(const AsPlainUser&) = delete;

  private:
    // True only when both switches worked, so the destructor never tries to undo a switch that was
    // not made.
    bool dropped_ = false;
};

// Fresh variables and style tables for each test, messages recorded, the current folder put
// back afterwards (ReadSettings may enter the stored start folder).
class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Open to the plain user of AsPlainUser.
        QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ReadOther |
                                              QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
        // Taken before any read, since reading the settings can change the current folder of the
        // whole process.
        savedFolder = QDir::currentPath();
        program.style = oxprefs::CreateDisplayStyle();
        program.SettingsFile = path("OXView.ini");
        // Answers each message with Ok and keeps it for the checks, so no message box waits for a
        // user.
        oxplatform::setMessageResponder([this](const oxplatform::MessageRecord& m) {
            messages.push_back(m);
            return oxplatform::MessageAnswer::Ok;
        });
    }
    void TearDown() override {
        // The responder refers to this fixture and must be gone before the fixture is.
        oxplatform::setMessageResponder(nullptr);
        QDir::setCurrent(savedFolder);
        // Folders made read-only by a test must be writable again to be removed.
        for (const QString& folder : readOnlyFolders)
            QFile::setPermissions(folder, QFile::permissions(folder) | QFile::WriteOwner);
    }

    QString path(const QString& name) const { return dir.path() + "/" + name; }

    // The store's functions on this test's settings and file.
    oxapp::Settings& settings() { return program.settings; }
    // Gives the words to tell the user when the file could not be read; they are empty when there
    // is nothing to tell, as for a missing file.
    QString readSettings() {
        return oxapp::ReadSettings(program.SettingsFile, program.settings, program.style);
    }
    bool writeSettings(const oxapp::FrameState& frame) {
        return oxapp::WriteSettings(program.SettingsFile, program.settings, program.style, frame);
    }
    oxapp::VerifyOptions readVerifyOptions() {
        return oxapp::readVerifyOptions(program.SettingsFile);
    }
    bool writeVerifyOptions(const oxapp::VerifyOptions& options) {
        return oxapp::writeVerifyOptions(program.SettingsFile, options);
    }

    // `extra` is added to the modes the folder was created with. Tests use it to let AsPlainUser
    // write into a folder that root owns.
    QString makeFolder(const QString& name, QFile::Permissions extra = {}) {
        const QString folder = path(name);
        EXPECT_TRUE(QDir().mkpath(folder));
        QFile::setPermissions(folder, QFile::permissions(folder) | extra);
        return folder;
    }

    // A folder that neither this user nor AsPlainUser's may write in.
    void makeReadOnly(const QString& folder) {
        // The mode is 0555: the folder can still be listed and entered, but nothing can be
        // created, renamed or removed in it.
        ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner |
                                                      QFile::ReadGroup | QFile::ExeGroup |
                                                      QFile::ReadOther | QFile::ExeOther));
        // Remembered so that TearDown can make the folder writable again.
        readOnlyFolders << folder;
    }

    // Starts from fresh settings and a fresh style table. Some keys keep the current value when
    // their text is unusable, so leftovers of an earlier case would otherwise pass for defaults.
    void readText(const QByteArray& lines) {
        settings() = {};
        program.style = oxprefs::CreateDisplayStyle();
        writeFile(program.SettingsFile, settingsText(lines));
        readSettings();
    }

    oxapp::Program program;
    QTemporaryDir dir;
    QString savedFolder;
    QStringList readOnlyFolders;
    std::vector<oxplatform::MessageRecord> messages;
};

// Seven bits, 1 to 64, all set. A key switched off takes its own bit away, as SuspendTimer=No does
// with 16, leaving 111.
constexpr int kAllSuspend = 127;
constexpr int kScrollBars = 1;

// The check is a function because it has to look at the settings after the lines have been read,
// not when the table is built.
struct ReadCase {
    const char* lines;
    std::function<void()> check;
};

// Stored texts and the values they give. Attribute bits: 1 scroll bars, 2 progressive,
// 4 anti-aliasing, 8 fast dithering, 16 dithering.
TEST_F(SettingsTest, StoredTextsGiveValues) {
    const auto attributes = [&] { return int(settings().DefaultAttributes); };
    // With every attribute on, the value is 1 + 2 + 4 + 8 + 16 = 31. For switches, texts such as
    // "yes", "t" or "1" mean on, "*" or nothing means the default, and other texts, even "7" or
    // "x", mean off. Numbers must be whole and fit their type: "12abc" and "99999999999" give the
    // default 5000, while -20 is kept. Some keys also have a range, so 7 slides fall back to 1 and
    // a negative picture memory to 0.
    const ReadCase cases[] = {
        {"ScrollBars=No", [&] { EXPECT_EQ(attributes(), 31 - kScrollBars); }},
        {"ScrollBars=yes", [&] { EXPECT_EQ(attributes(), 31); }},
        {"ScrollBars=0", [&] { EXPECT_EQ(attributes(), 31 - kScrollBars); }},
        {"ScrollBars=1", [&] { EXPECT_EQ(attributes(), 31); }},
        {"ScrollBars=7", [&] { EXPECT_EQ(attributes(), 31 - kScrollBars); }},
        {"ScrollBars=*", [&] { EXPECT_EQ(attributes(), 31); }},
        {"ScrollBars=", [&] { EXPECT_EQ(attributes(), 31); }},
        {"scrollbars=False", [&] { EXPECT_EQ(attributes(), 31 - kScrollBars); }},
        {"DitherEnable=F\nDitherFast=n\nViewProgressive=False\nAntiAlias=x",
         [&] { EXPECT_EQ(attributes(), kScrollBars); }},
        {"SuspendPaint=False\nSuspendKey=No",
         [&] { EXPECT_EQ(settings().SuspendMask, 127 - 32 - 1); }},
        {"ShowFileNames=t\nShowTitleBar=False",
         [&] {
             EXPECT_TRUE(settings().ShowFileNames);
             EXPECT_FALSE(settings().ShowTitleBar);
         }},
        {"SlideRandomize=Y\nSlideRotatedPattern=True\nSlideRemoveBadFiles=0",
         [&] {
             EXPECT_TRUE(settings().SlideRandomize);
             EXPECT_TRUE(settings().SlideRotatedPattern);
             EXPECT_FALSE(settings().SlideRemoveBadFiles);
         }},
        {"SlideTime=1500", [&] { EXPECT_EQ(settings().SlideTime, 1500); }},
        {"SlideTime=-20", [&] { EXPECT_EQ(settings().SlideTime, -20); }},
        {"SlideTime=abc", [&] { EXPECT_EQ(settings().SlideTime, 5000); }},
        {"SlideTime=12abc", [&] { EXPECT_EQ(settings().SlideTime, 5000); }},
        {"SlideTime=", [&] { EXPECT_EQ(settings().SlideTime, 5000); }},
        {"SlideTime=*", [&] { EXPECT_EQ(settings().SlideTime, 5000); }},
        {"SlideTime=99999999999", [&] { EXPECT_EQ(settings().SlideTime, 5000); }},
        {"SlideShowSlides=7", [&] { EXPECT_EQ(settings().SlideShowSlides, 1); }},
        {"SlideShowSlides=0", [&] { EXPECT_EQ(settings().SlideShowSlides, 1); }},
        {"SlideShowSlides=4", [&] { EXPECT_EQ(settings().SlideShowSlides, 4); }},
        {"SlideShowSlides=two", [&] { EXPECT_EQ(settings().SlideShowSlides, 1); }},
        {"PictureMemoryMB=2048", [&] { EXPECT_EQ(settings().PictureMemoryMB, 2048); }},
        {"PictureMemoryMB=-5", [&] { EXPECT_EQ(settings().PictureMemoryMB, 0); }},
        {"PictureMemoryMB=lots", [&] { EXPECT_EQ(settings().PictureMemoryMB, 0); }},
        {"TileLimitMB=1024", [&] { EXPECT_EQ(settings().TileLimitMB, 1024); }},
        {"TileLimitMB=0", [&] { EXPECT_EQ(settings().TileLimitMB, 256); }},
        {"TileLimitMB=-3", [&] { EXPECT_EQ(settings().TileLimitMB, 256); }},
        {"ImageInfoX=-5\nImageInfoY=400\nScaling=-3",
         [&] {
             EXPECT_EQ(settings().ImageInfoX, -5);
             EXPECT_EQ(settings().ImageInfoY, 400);
             EXPECT_EQ(settings().Scaling, -3);
         }},
        {"AlignH=0\nAlignV=0",
         [&] {
             // The stored number is a position, with 0 for left or top, 1 for the centre and 2 for
             // right or bottom. It is turned into the library's constant and not used as that
             // constant.
             EXPECT_EQ(settings().AlignH, oxim::IM_ALIGNH_LEFT);
             EXPECT_EQ(settings().AlignV, oxim::IM_ALIGNV_TOP);
         }},
        {"AlignH=1\nAlignV=1",
         [&] {
             EXPECT_EQ(settings().AlignH, oxim::IM_ALIGNH_CENTER);
             EXPECT_EQ(settings().AlignV, oxim::IM_ALIGNV_CENTER);
         }},
        {"AlignH=2\nAlignV=2",
         [&] {
             EXPECT_EQ(settings().AlignH, oxim::IM_ALIGNH_RIGHT);
             EXPECT_EQ(settings().AlignV, oxim::IM_ALIGNV_BOTTOM);
         }},
        {"AlignH=5\nAlignV=-1",
         [&] {
             // 5 and -1 stand for no position, so both directions fall back to the centre.
             EXPECT_EQ(settings().AlignH, oxim::IM_ALIGNH_CENTER);
             EXPECT_EQ(settings().AlignV, oxim::IM_ALIGNV_CENTER);
         }},
        // The five keys of the frame's bounds are never read.
        {"WindowState=1\nLeft=5\ntop=5\nWidth=5\nHeight=5",
         [&] { EXPECT_EQ(settings().SlideTime, 5000); }},
        {"Font5Name=DejaVu Serif\nFont5Height=-20\nFont5StyleBold=True\nFont5StyleItalic=yes",
         [&] {
             EXPECT_EQ(program.style.DisplayFonts[5].font.family(), "DejaVu Serif");
             EXPECT_EQ(program.style.DisplayFonts[5].height(), -20);
             EXPECT_TRUE(program.style.DisplayFonts[5].font.bold());
             EXPECT_TRUE(program.style.DisplayFonts[5].font.italic());
             EXPECT_FALSE(program.style.DisplayFonts[5].font.underline());
             // The neighbouring font is looked at as well, to see that the number in the key picks
             // one font and leaves the next alone.
             EXPECT_FALSE(program.style.DisplayFonts[4].font.bold());
         }},
        // The size is read after the height and wins, whatever the order in the file.
        {"Font2Size=15\nFont2Height=-40",
         [&] { EXPECT_EQ(program.style.DisplayFonts[2].font.pointSize(), 15); }},
        {"Font0Pitch=2\nFont0StyleUnderline=1\nFont0StyleStrikeout=T",
         [&] {
             EXPECT_TRUE(program.style.DisplayFonts[0].font.fixedPitch());
             EXPECT_TRUE(program.style.DisplayFonts[0].font.underline());
             EXPECT_TRUE(program.style.DisplayFonts[0].font.strikeOut());
         }},
        {"Color3=255\nFont8Color=-2147483640\nColor8=16711680",
         [&] {
             // Colours are stored as signed decimals but used as 32 unsigned bits. 255 stays 255,
             // 16711680 is 0x00FF0000, and -2147483640 is -2^31 + 8, which has the bits
             // 0x80000008.
             EXPECT_EQ(program.style.DisplayColors[3], 255u);
             EXPECT_EQ(program.style.DisplayFonts[8].color, 0x80000008u);
             EXPECT_EQ(program.style.DisplayColors[8], 0x00FF0000u);
         }},
        {"Font1Height=-2147483648\nFont1Size=2147483647",
         [&] { EXPECT_EQ(program.style.DisplayFonts[1].size(), 10000); }},
        // Keys whose default is the current value keep it.
        {"Color3=red\nFont3Height=\nFont3Name=*",
         [&] {
             // "red" is no number, so the colour the style table started with stays in place.
             EXPECT_EQ(program.style.DisplayColors[3], 0x80000005u);
             EXPECT_EQ(program.style.DisplayFonts[3].height(),
                       oxprefs::StyleFont{QApplication::font()}.height());
             EXPECT_EQ(program.style.DisplayFonts[3].font.family(), QApplication::font().family());
         }},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.lines);
        readText(c.lines);
        c.check();
    }
    // Unusable values are replaced quietly; none of the cases above may bring up a message.
    EXPECT_TRUE(messages.empty());
}

TEST_F(SettingsTest, MissingFileOrSectionGivesEveryDefault) {
    // Shared by both halves of the test, as a missing file and a file without the program's
    // section must give the same values.
    const auto expectDefaults = [&] {
        const oxapp::Settings& s = settings();
        EXPECT_EQ(s.StartupDirectory, "");
        EXPECT_EQ(s.SlideShowSlides, 1);
        EXPECT_TRUE(s.ShowFileNames);
        EXPECT_TRUE(s.ShowTitleBar);
        EXPECT_EQ(s.DefaultAttributes, 31);
        EXPECT_EQ(s.SuspendMask, kAllSuspend);
        EXPECT_TRUE(s.SlideRemoveBadFiles);
        EXPECT_FALSE(s.SlideRotatedPattern);
        EXPECT_FALSE(s.SlideRandomize);
        EXPECT_EQ(s.SlideTime, 5000);
        EXPECT_EQ(s.ImageInfoX, 2);
        EXPECT_EQ(s.ImageInfoY, 30);
        EXPECT_EQ(s.Scaling, 0);
        EXPECT_EQ(s.AlignH, oxim::IM_ALIGNH_CENTER);
        EXPECT_EQ(s.AlignV, oxim::IM_ALIGNV_CENTER);
        EXPECT_EQ(s.PictureMemoryMB, 0);
        EXPECT_EQ(s.TileLimitMB, 256);
        EXPECT_EQ(program.style.DisplayColors[0], 0x8000000Fu);
    };
    EXPECT_EQ(readSettings(), "") << "a missing file is no problem to tell";
    {
        SCOPED_TRACE("no file");
        expectDefaults();
    }
    // The keys are valid but stand in another program's section. If the section were ignored,
    // SlideTime would come out as 10 and the scroll bars as off.
    writeFile(program.SettingsFile, "[Another Program]\nSlideTime=10\nScrollBars=No\n");
    settings() = {};
    readSettings();
    {
        SCOPED_TRACE("other section only");
        expectDefaults();
    }
}

// Something in the settings file's place that is no settings file: a named pipe would hang the
// start, a link to a device would be read until memory runs out.
TEST_F(SettingsTest, WhatIsNoSettingsFileGivesTheDefaultsAndTheWordsToSaySo) {
    // `plant` puts the obstacle in place of the settings file, and `reason` is the part of the
    // expected text that differs from case to case.
    const struct {
        const char* name;
        std::function<void()> plant;
        const char* reason;
    } cases[] = {
        {"a named pipe",
         [&] { ASSERT_EQ(mkfifo(QFile::encodeName(program.SettingsFile), 0600), 0); },
         "it is not a regular file"},
        {"a link to /dev/zero",
         [&] { ASSERT_TRUE(QFile::link("/dev/zero", program.SettingsFile)); },
         "it is not a regular file"},
        {"a file of 2 MiB",
         [&] {
             // A valid key is followed by 2 << 20 = 2097152 semicolons, twice the limit. The key
             // stands at the front so that reading just the beginning of the file would show up as
             // a SlideTime of 7.
             writeFile(program.SettingsFile,
                       settingsText("SlideTime=7") + QByteArray(2 << 20, ';'));
         },
         "it is larger than 1 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The one before has to go first: neither a pipe nor a link can be made under a name that
        // is taken.
        QFile::remove(program.SettingsFile);
        c.plant();
        settings() = {};
        QString told;
        {
            // Has a scope of its own, so that it is there for the read and gone before the checks.
            const oxtest::PipeUnblocker unblocker(program.SettingsFile);
            told = readSettings();
        }
        // The whole text is compared. It names the file twice, once in the sentence for the user
        // and once in the reason from the failed read.
        EXPECT_EQ(told, "The settings could not be read from \"" + program.SettingsFile +
                            "\".\ncannot read " + program.SettingsFile + ": " + c.reason +
                            "\nThe default settings are used, and the file is left as it is.");
        EXPECT_EQ(settings().SlideTime, 5000);
        EXPECT_EQ(settings().DefaultAttributes, 31);
    }
    EXPECT_TRUE(messages.empty()) << "the caller tells the user";
}

TEST_F(SettingsTest, StartupDirectoryIsEnteredWhenItCanBe) {
    const QString folder = makeFolder("start");
    readText("StartupDirectory=" + folder.toUtf8());
    EXPECT_EQ(settings().StartupDirectory, folder);
    EXPECT_EQ(QDir::currentPath(), folder);

    // Back to the old folder first, so that the check below can tell whether the missing folder
    // changed it.
    QDir::setCurrent(savedFolder);
    readText("StartupDirectory=" + path("missing").toUtf8());
    // A folder that cannot be entered is dropped from the settings as well, not just skipped.
    EXPECT_EQ(settings().StartupDirectory, "");
    EXPECT_EQ(QDir::currentPath(), savedFolder);
}

// The expected file is committed; fonts start as DejaVu Sans 10 points on a 96 dpi screen.
TEST_F(SettingsTest, FirstRunWritesEveryKeyInOrder) {
    // Font sizes in pixels depend on the screen: 10 points are 10 * 96 / 72, about 13 pixels, at
    // 96 dpi and more on a finer screen.
    ASSERT_EQ(oxprefs::screenPixelsPerInch(), 96) << "the expected file assumes 96 dpi";
    const QFont savedFont = QApplication::font();
    // The style table takes its fonts from the application's font when it is created, so that font
    // is changed for just this one call and put back before anything can fail.
    QApplication::setFont(QFont("DejaVu Sans", 10));
    program.style = oxprefs::CreateDisplayStyle();
    QApplication::setFont(savedFont);

    // Reads the missing file first, so that what is written below are the defaults a first run
    // ends up with.
    readSettings();
    ASSERT_TRUE(writeSettings({Qt::WindowNoState, QRect(40, 30, 800, 600)}));
    const QByteArray expected =
        readAll(QStringLiteral(OXVIEW_FIXTURES) + "/settings/first-run.ini");
    ASSERT_FALSE(expected.isEmpty());
    // Line ends and blank space at either end are evened out; the keys, their order and their
    // values must match exactly.
    EXPECT_EQ(QString::fromUtf8(readAll(program.SettingsFile)).replace("\r\n", "\n").trimmed(),
              QString::fromUtf8(expected).trimmed());
    EXPECT_TRUE(messages.empty());
}

TEST_F(SettingsTest, ValuesSurviveAWriteAndARead) {
    readText(
        "SlideTime=750\nAlignH=0\nAlignV=2\nScrollBars=No\nSuspendTimer=No\nColor4=4660\n"
        "Font4Name=DejaVu Serif\nFont4Size=14\nFont4StyleItalic=True\nSlideShowSlides=3");
    ASSERT_TRUE(writeSettings({Qt::WindowMaximized, {}}));
    // Kept to compare the attributes with after the second read.
    const oxapp::Settings written = settings();
    // Clears the values in memory, so that what is checked below can have come only from the file.
    settings() = {};
    program.style = oxprefs::CreateDisplayStyle();
    readSettings();
    EXPECT_EQ(settings().SlideTime, 750);
    EXPECT_EQ(settings().AlignH, oxim::IM_ALIGNH_LEFT);
    EXPECT_EQ(settings().AlignV, oxim::IM_ALIGNV_BOTTOM);
    EXPECT_EQ(settings().DefaultAttributes, written.DefaultAttributes);
    EXPECT_EQ(settings().SuspendMask, 127 - 16);
    EXPECT_EQ(settings().SlideShowSlides, 3);
    EXPECT_EQ(program.style.DisplayColors[4], 4660u);
    EXPECT_EQ(program.style.DisplayFonts[4].font.family(), "DejaVu Serif");
    EXPECT_EQ(program.style.DisplayFonts[4].size(), 14);
    EXPECT_TRUE(program.style.DisplayFonts[4].font.italic());
    const QString text = QString::fromUtf8(readAll(program.SettingsFile));
    // Looks at the stored text too: the file must hold the position numbers 0 and 2, not the
    // library's constants.
    EXPECT_TRUE(text.contains("AlignH=0\n"));
    EXPECT_TRUE(text.contains("AlignV=2\n"));
}

TEST_F(SettingsTest, WindowStateFollowsTheFrame) {
    const auto keysAfterWrite = [&](Qt::WindowStates state) {
        // A write keeps keys that are already in the file, so those of the state before would show
        // up among the results if the file stayed.
        QFile::remove(program.SettingsFile);
        EXPECT_TRUE(writeSettings({state, QRect(1, 2, 300, 400)}));
        QStringList lines = QString::fromUtf8(readAll(program.SettingsFile)).split('\n');
        // Anchored at the start of the line, so that font keys such as Font5Height are not picked
        // up.
        return lines.filter(QRegularExpression("^(WindowState|Left|top|Width|Height)="));
    };
    EXPECT_EQ(keysAfterWrite(Qt::WindowNoState),
              (QStringList{"WindowState=0", "Left=1", "top=2", "Width=300", "Height=400"}));
    // A maximized frame stores no bounds, and a minimized one stores none of the five keys, even
    // when it is maximized as well.
    EXPECT_EQ(keysAfterWrite(Qt::WindowMaximized), (QStringList{"WindowState=1"}));
    EXPECT_EQ(keysAfterWrite(Qt::WindowMinimized), QStringList{});
    EXPECT_EQ(keysAfterWrite(Qt::WindowMinimized | Qt::WindowMaximized), QStringList{});

    // A real frame gives its state and its outer bounds.
    QWidget frame;
    frame.setGeometry(50, 60, 320, 240);
    const oxapp::FrameState state = oxapp::frameState(frame);
    EXPECT_EQ(state.state, Qt::WindowNoState);
    // The outer size with the window's border is expected, which may differ from the 320 by 240
    // set above.
    EXPECT_EQ(state.bounds.size(), frame.frameGeometry().size());
    frame.setWindowState(Qt::WindowMaximized);
    EXPECT_TRUE(oxapp::frameState(frame).state & Qt::WindowMaximized);
}

// Writing keeps whatever else the file holds: comments, other sections, unknown keys.
TEST_F(SettingsTest, WritingKeepsTheRestOfTheFile) {
    // SlideTime stands in both sections with different values. The write may touch just the one in
    // the program's own section.
    writeFile(program.SettingsFile,
              "; kept\n[Other]\nSlideTime=1\n\n" + settingsText("Unknown=stays\nSlideTime=99"));
    readSettings();
    ASSERT_TRUE(writeSettings({Qt::WindowMaximized, {}}));
    const QString text = QString::fromUtf8(readAll(program.SettingsFile));
    EXPECT_TRUE(text.startsWith("; kept\n[Other]\nSlideTime=1\n"));
    EXPECT_TRUE(text.contains("Unknown=stays\n"));
    EXPECT_TRUE(text.contains("SlideTime=99\n"));
    // One in each section: the program's own key was replaced where it stood and not added a
    // second time.
    EXPECT_EQ(text.count("SlideTime="), 2);
}

TEST_F(SettingsTest, VerifyOptionsReadAndWriteTheirFourKeys) {
    // There is no file yet, and each of the four questions is on by default.
    oxapp::VerifyOptions options = readVerifyOptions();
    EXPECT_TRUE(options.VerifyCopies && options.VerifyMoves && options.VerifyDeletes &&
                options.VerifyOverwrites);
    // One key is in lower case and one switch is written as 0; both must be understood. SlideTime
    // is there to see that writing these options leaves other keys in place.
    writeFile(program.SettingsFile, settingsText("VerifyMoves=No\nverifydeletes=0\nSlideTime=7"));
    options = readVerifyOptions();
    EXPECT_TRUE(options.VerifyCopies);
    EXPECT_FALSE(options.VerifyMoves);
    EXPECT_FALSE(options.VerifyDeletes);
    EXPECT_TRUE(options.VerifyOverwrites);

    options.VerifyCopies = false;
    options.VerifyMoves = true;
    ASSERT_TRUE(writeVerifyOptions(options));
    const QString text = QString::fromUtf8(readAll(program.SettingsFile));
    EXPECT_TRUE(text.contains("SlideTime=7\n"));
    EXPECT_TRUE(text.contains("VerifyCopies=False\n"));
    EXPECT_TRUE(text.contains("VerifyMoves=True\n"));
    // This key was not in the file before: a write stores all four options, not just those that
    // were changed or present.
    EXPECT_TRUE(text.contains("VerifyOverwrites=True\n"));
    const oxapp::VerifyOptions again = readVerifyOptions();
    EXPECT_FALSE(again.VerifyCopies);
    EXPECT_TRUE(again.VerifyMoves);
    EXPECT_FALSE(again.VerifyDeletes);
}

// --- Choosing the file ------------------------------------------------------------------------

class SettingsFileChoiceTest : public SettingsTest {
  protected:
    void SetUp() override {
        SettingsTest::SetUp();
        where.programFolder =
            makeFolder("program", QFile::WriteOther | QFile::ExeOther | QFile::ReadOther);
        where.configFolder = path("config/OXView");
        where.systemProfileFolder = makeFolder("generic");
        // The parent of the configuration folder is open to the plain user, while config/OXView
        // itself is not created. The program has to make it when it first puts a file there.
        makeFolder("config", QFile::WriteOther | QFile::ExeOther | QFile::ReadOther);
        programFile = where.programFolder + "/OXView.ini";
        userFile = where.configFolder + "/OXView.ini";
        winIni = where.systemProfileFolder + "/Win.ini";
    }

    // Chooses the file, as the frame does, for the reads and writes that follow.
    QString chooseSettingsFile() { return program.SettingsFile = oxapp::chooseSettingsFile(where); }

    // The folders the choice is made from. Tests change their modes, or clear one, before they
    // choose.
    oxapp::SettingsLocations where;
    QString programFile, userFile, winIni;
};

TEST_F(SettingsFileChoiceTest, ProgramFolderWhenItCanBeWritten) {
    // No settings file exists yet; that the folder can be written in is enough.
    EXPECT_EQ(chooseSettingsFile(), programFile);
    EXPECT_EQ(program.SettingsFile, programFile);
    writeFile(programFile, settingsText("SlideTime=10"));
    EXPECT_EQ(chooseSettingsFile(), programFile);
    EXPECT_FALSE(QFileInfo::exists(userFile));
}

TEST_F(SettingsFileChoiceTest, SystemProfileHoldingTheKeyIsUsedWhenNoFileExists) {
    writeFile(winIni,
              "[windows]\nload=\n[" + oxapp::BaseTitle().toUtf8() + "]\nDitherFast=False\n");
    // Neither OXView.ini exists, so the system profile is taken, because it holds DitherFast in
    // the program's own section.
    ASSERT_EQ(chooseSettingsFile(), winIni);
    readSettings();
    // Fast dithering is bit 8, so 31 - 8 = 23 shows that the value came from the profile.
    EXPECT_EQ(settings().DefaultAttributes, 31 - 8);
    ASSERT_TRUE(writeSettings({Qt::WindowMaximized, {}}));
    const QString text = QString::fromUtf8(readAll(winIni));
    EXPECT_TRUE(text.startsWith("[windows]\nload=\n"));
    EXPECT_TRUE(text.contains("DitherFast=False\n"));
    EXPECT_TRUE(text.contains("SlideTime=5000\n"));
    EXPECT_FALSE(QFileInfo::exists(programFile));

    // An OXView.ini of its own beats the system profile.
    writeFile(programFile, "");
    EXPECT_EQ(chooseSettingsFile(), programFile);
}

TEST_F(SettingsFileChoiceTest, SystemProfileWithoutTheKeyIsNotUsed) {
    // Three profiles that must not count: DitherFast in another section, DitherFast with "*",
    // which stands for the default, and the right section without that key.
    for (const QByteArray& text : {QByteArray("[windows]\nDitherFast=True\n"),
                                   settingsText("DitherFast=*"), settingsText("ScrollBars=True")}) {
        SCOPED_TRACE(text.toStdString());
        writeFile(winIni, text);
        EXPECT_EQ(chooseSettingsFile(), programFile);
    }
}

// The file itself is writable, but a save needs a new file beside it.
TEST_F(SettingsFileChoiceTest, UnwritableProgramFolderKeepsSettingsInTheConfigFolder) {
    writeFile(programFile, settingsText("SlideTime=1234"));
    if (geteuid() == 0) {
        // Hands the file to the plain user, so that the file can be written and the folder's mode
        // is the one thing in the way.
        ASSERT_EQ(chown(QFile::encodeName(programFile), kPlainUser, kPlainUser), 0);
    }
    const QByteArray original = readAll(programFile);
    // Comes after the file has been written, as nobody but root could create it afterwards.
    makeReadOnly(where.programFolder);
    {
        AsPlainUser plain;
        ASSERT_EQ(chooseSettingsFile(), userFile);
        // Choosing has already copied the program folder's file, byte for byte, before anything
        // was read or written.
        EXPECT_EQ(readAll(userFile), original);
        readSettings();
        EXPECT_EQ(settings().SlideTime, 1234);
        settings().SlideTime = 4321;
        EXPECT_TRUE(writeSettings({Qt::WindowMaximized, {}}));
        // A later run finds the copy and does not seed it again.
        EXPECT_EQ(chooseSettingsFile(), userFile);
    }
    EXPECT_EQ(readAll(programFile), original);
    EXPECT_TRUE(QString::fromUtf8(readAll(userFile)).contains("SlideTime=4321\n"));
    EXPECT_TRUE(messages.empty());
}

TEST_F(SettingsFileChoiceTest, ReadOnlyFileInAWritableFolderGivesAWritableCopy) {
    writeFile(programFile, settingsText("SlideTime=55"));
    ASSERT_TRUE(
        QFile::setPermissions(programFile, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    AsPlainUser plain;
    ASSERT_EQ(chooseSettingsFile(), userFile);
    // The copy must not take over the read-only mode of the file it was made from, or the save
    // below could not work.
    EXPECT_TRUE(QFileInfo(userFile).isWritable());
    readSettings();
    EXPECT_EQ(settings().SlideTime, 55);
    EXPECT_TRUE(writeSettings({Qt::WindowMaximized, {}}));
    EXPECT_TRUE(messages.empty());
}

TEST_F(SettingsFileChoiceTest, UnwritableProgramFolderWithoutAFileUsesTheConfigFolder) {
    makeReadOnly(where.programFolder);
    AsPlainUser plain;
    ASSERT_EQ(chooseSettingsFile(), userFile);
    // There was nothing to copy, so the choice gives just a path. The folder and the file come
    // with the first write.
    EXPECT_FALSE(QFileInfo::exists(userFile));
    EXPECT_TRUE(writeSettings({Qt::WindowMaximized, {}}));
    EXPECT_TRUE(QFileInfo::exists(userFile));
}

TEST_F(SettingsFileChoiceTest, ExistingUserCopyIsNotOverwritten) {
    writeFile(programFile, settingsText("SlideTime=1234"));
    QDir().mkpath(where.configFolder);
    // The two files differ in SlideTime, so the value read tells which one was used: 99 for the
    // user's, 1234 for the program folder's.
    writeFile(userFile, settingsText("SlideTime=99"));
    makeReadOnly(where.programFolder);
    AsPlainUser plain;
    ASSERT_EQ(chooseSettingsFile(), userFile);
    readSettings();
    EXPECT_EQ(settings().SlideTime, 99);
}

// An installed copy has no program folder: its settings go to the configuration folder even
// when the user (root) could write beside it, and no file of the current folder is taken.
TEST_F(SettingsFileChoiceTest, WithoutAProgramFolderTheConfigFolderHoldsTheSettings) {
    where.programFolder.clear();
    // A decoy: with an empty program folder, a bare "OXView.ini" would be looked up in the current
    // folder and found here.
    writeFile(path("OXView.ini"), settingsText("SlideTime=77"));
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    EXPECT_EQ(chooseSettingsFile(), userFile);
    QDir::setCurrent(saved);
    EXPECT_TRUE(writeSettings({Qt::WindowMaximized, {}}));
    EXPECT_TRUE(QFileInfo::exists(userFile));
    EXPECT_EQ(readAll(path("OXView.ini")), settingsText("SlideTime=77"));
}

// With no configuration folder to copy into, the program folder's settings are still read.
TEST_F(SettingsFileChoiceTest, FailedCopyStillReadsTheProgramFoldersFile) {
    writeFile(programFile, settingsText("SlideTime=1234"));
    makeReadOnly(where.programFolder);
    // Stops config/OXView from being made, so the copy for the user cannot be written.
    makeReadOnly(path("config"));
    AsPlainUser plain;
    // The file cannot be saved to here, but reading it keeps the user's values, where the
    // configuration folder would give just defaults.
    ASSERT_EQ(chooseSettingsFile(), programFile);
    readSettings();
    EXPECT_EQ(settings().SlideTime, 1234);
}

// A named pipe or a device in the program folder's place is neither copied for the user nor
// waited on.
TEST_F(SettingsFileChoiceTest, WhatIsNoSettingsFileIsNotCopiedForTheUser) {
    const struct {
        const char* name;
        std::function<void()> plant;
    } cases[] = {
        {"a named pipe", [this] { ASSERT_EQ(mkfifo(QFile::encodeName(programFile), 0666), 0); }},
        {"a link to /dev/zero", [this] { ASSERT_TRUE(QFile::link("/dev/zero", programFile)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The round before left the folder read-only, and in that state the old obstacle could not
        // be removed nor a new one planted.
        for (const QString& folder : readOnlyFolders)
            QFile::setPermissions(folder, QFile::permissions(folder) | QFile::WriteOwner);
        QFile::remove(programFile);
        QFile::remove(userFile);
        c.plant();
        // A folder that cannot be written in is what normally leads to a copy for the user, so the
        // copy is really put to the test.
        makeReadOnly(where.programFolder);
        const oxtest::PipeUnblocker unblocker(programFile);
        // Declared after the unblocker and so destroyed before it, which means the process is root
        // again when the unblocker goes.
        AsPlainUser plain;
        EXPECT_EQ(chooseSettingsFile(), programFile);
        EXPECT_FALSE(QFileInfo::exists(userFile));
        EXPECT_FALSE(readSettings().isEmpty());
    }
}

// A copy killed while it saved its settings left the temporary file of the save.
TEST_F(SettingsFileChoiceTest, ChoosingTheFileRemovesWhatAKilledSaveLeft) {
    writeFile(programFile, settingsText("SlideTime=1234"));
    const QString stale = where.programFolder + "/.OXView.ini.0badf00d.tmp";
    const QString inProgress = where.programFolder + "/.OXView.ini.600dcafe.tmp";
    // Both files are new at first; only the stale one is then dated back, so that age is the one
    // difference between them apart from the name.
    for (const QString& name : {stale, inProgress}) writeFile(name, settingsText("SlideTime=1"));
    const QDateTime anHourAgo = QDateTime::currentDateTime().addSecs(-3600);
    // The time can be set only through an open file. It is closed again before the choice looks at
    // the folder.
    QFile file(stale);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(anHourAgo, QFileDevice::FileModificationTime));
    file.close();

    ASSERT_EQ(chooseSettingsFile(), programFile);
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(inProgress)) << "too new to be known dead";
    readSettings();
    EXPECT_EQ(settings().SlideTime, 1234);
}

// --- Failed writes ----------------------------------------------------------------------------

TEST_F(SettingsTest, FailedWriteLeavesTheOldFileWholeAndReportsOnce) {
    const QString folder = makeFolder("locked");
    program.SettingsFile = folder + "/OXView.ini";
    writeFile(program.SettingsFile, settingsText("SlideTime=1234\nScrollBars=No"));
    const QByteArray original = readAll(program.SettingsFile);
    makeReadOnly(folder);
    {
        AsPlainUser plain;
        readSettings();
        // Differs from the stored 1234, so a write that went through after all would change the
        // bytes compared below.
        settings().SlideTime = 1;
        EXPECT_FALSE(writeSettings({Qt::WindowNoState, QRect(0, 0, 10, 10)}));
    }
    EXPECT_EQ(readAll(program.SettingsFile), original);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"OXView.ini"});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, oxapp::ProgramTitle());
    EXPECT_EQ(messages[0].owner, nullptr);
    EXPECT_TRUE(messages[0].text.contains(program.SettingsFile)) << messages[0].text.toStdString();
    // The text is more than 40 characters longer than the path it contains, so it says more than
    // the file's name.
    EXPECT_GT(messages[0].text.size(), program.SettingsFile.size() + 40) << "a reason is given";

    // Emptied so that the count below belongs to the second write alone.
    messages.clear();
    {
        AsPlainUser plain;
        EXPECT_FALSE(writeVerifyOptions({}));
    }
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(readAll(program.SettingsFile), original);
}

// A line break in a folder name must not make a line of its own, which would read as a key.
TEST_F(SettingsTest, ValueWithALineBreakIsReportedAndTheRestIsSaved) {
    writeFile(program.SettingsFile, settingsText("StartupDirectory=/old"));
    readSettings();
    // Undoes a change of folder, should "/old" exist on this machine and have been entered by the
    // read.
    QDir::setCurrent(savedFolder);
    // Written as it is, this value would become two lines, and the second would read as a key that
    // sets the scaling to -2.
    settings().StartupDirectory = "/tmp/a\nScaling=-2";
    settings().SlideTime = 777;
    // False although the other keys are saved: one value that could not be stored is enough to
    // report the write as failed.
    EXPECT_FALSE(writeSettings({Qt::WindowMaximized, {}}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.contains("StartupDirectory")) << messages[0].text.toStdString();
    EXPECT_TRUE(messages[0].text.contains(program.SettingsFile));
    const QString text = QString::fromUtf8(readAll(program.SettingsFile));
    // The refused value leaves the stored one as it was, while SlideTime is new and Scaling holds
    // the real setting, 0.
    EXPECT_TRUE(text.contains("StartupDirectory=/old\n"));
    EXPECT_TRUE(text.contains("SlideTime=777\n"));
    EXPECT_TRUE(text.contains("Scaling=0\n"));
    EXPECT_FALSE(text.contains("Scaling=-2"));
}

// A file that cannot be read is not written over, which would drop what else it holds.
TEST_F(SettingsTest, UnreadableFileIsNotWrittenOver) {
    // The folder is open to the plain user, so a new file could be put in place of the old one.
    // Only the failed read can stop the write.
    const QString folder =
        makeFolder("open", QFile::WriteOther | QFile::ExeOther | QFile::ReadOther);
    program.SettingsFile = folder + "/Win.ini";
    writeFile(program.SettingsFile, "[windows]\nload=x\n" + settingsText("DitherFast=No"));
    // Read now, because the next step takes the right to read away.
    const QByteArray original = readAll(program.SettingsFile);
    // Writable but not readable, for the user who runs the checks.
    ASSERT_TRUE(QFile::setPermissions(program.SettingsFile, QFile::WriteOwner));
    if (geteuid() == 0) {
        // The mode gives rights to the owner alone, so the plain user has to own the file for it
        // to be writable but not readable.
        ASSERT_EQ(chown(QFile::encodeName(program.SettingsFile), kPlainUser, kPlainUser), 0);
    }
    {
        AsPlainUser plain;
        // Where modes do not keep this user from reading, the test would prove nothing. Leaving
        // from here still runs the destructor of `plain`.
        if (QFile(program.SettingsFile).open(QIODevice::ReadOnly))
            GTEST_SKIP() << "file stays readable";
        readSettings();
        // The defaults: had DitherFast=No been read, the value would be 31 - 8 = 23.
        EXPECT_EQ(settings().DefaultAttributes, 31);
        EXPECT_FALSE(writeSettings({Qt::WindowMaximized, {}}));
    }
    // Gives the owner the right to read back, which the comparison needs when the tests do not run
    // as root.
    QFile::setPermissions(program.SettingsFile, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(readAll(program.SettingsFile), original);
    // One message, from the failed write; the read tells of its failure through the text it
    // returns.
    EXPECT_EQ(messages.size(), 1u);
}

}  // namespace
