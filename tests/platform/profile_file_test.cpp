#include "platform/profile_file.h"
#include "platform/atomic_write.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#include <functional>

#include "support/pipe_unblocker.h"

using oxplatform::ProfileFile;

namespace {

QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

class ProfileFileTest : public ::testing::Test {
  protected:
    QString pathOf(const QString& name) const { return dir_.filePath(name); }
    QString iniPath() const { return pathOf("OXView.ini"); }

    QTemporaryDir dir_;
};

struct LookupCase {
    const char* name;
    QByteArray text;
    const char* section;
    const char* key;
    std::optional<QString> expected;
};

TEST_F(ProfileFileTest, LooksUpKeysWithProfileRules) {
    const LookupCase cases[] = {
        {"plain", "[S]\nKey=Value\n", "S", "Key", "Value"},
        {"names ignore ASCII case", "[Orvex]\nScrollBars=No\n", "oRVEX", "SCROLLBARS", "No"},
        {"only ASCII letters fold", "[S]\n\xc3\x84rger=1\n", "S", "\xc3\xa4rger", std::nullopt},
        {"blanks around names and values", "  [  S  ]  \n \t Key \t=  a value \t\n", "S", "Key",
         "a value"},
        {"query names are trimmed", "[S]\nKey=1\n", " S ", " Key ", "1"},
        {"first of two keys", "[S]\nK=1\nk=2\n", "S", "K", "1"},
        {"first of two sections", "[S]\nA=1\n[s]\nA=2\nB=3\n", "S", "A", "1"},
        {"later section of the same name is hidden", "[S]\nA=1\n[s]\nB=3\n", "S", "B",
         std::nullopt},
        {"comment line", "[S]\n;K=1\nK=2\n", "S", "K", "2"},
        {"commented-out key only", "[S]\n  ; K=1\n", "S", "K", std::nullopt},
        {"missing section", "[S]\nK=1\n", "T", "K", std::nullopt},
        {"missing key", "[S]\nK=1\n", "S", "L", std::nullopt},
        {"key of another section", "[S]\nK=1\n[T]\nL=2\n", "S", "L", std::nullopt},
        {"key before every section", "K=1\n[S]\n", "S", "K", std::nullopt},
        {"line without = is no key", "[S]\nK\n", "S", "K", std::nullopt},
        {"line without = does not hide the key", "[S]\nK\nK=5\n", "S", "K", "5"},
        {"empty value", "[S]\nK=\n", "S", "K", ""},
        {"blank value", "[S]\nK =   \n", "S", "K", ""},
        {"empty key name asked", "[S]\n=1\n", "S", "", std::nullopt},
        {"value holding =", "[S]\nK=a=b\n", "S", "K", "a=b"},
        {"CRLF lines", "[S]\r\nK=V\r\nL=W\r\n", "S", "L", "W"},
        {"no line end at the end", "[S]\nK=V", "S", "K", "V"},
        {"text after the section's ]", "[S] ; about S\nK=1\n", "S", "K", "1"},
        {"UTF-8",
         "[S]\nK=Gr\xc3\xbc\xc3\x9f"
         "e\n",
         "S", "K", "Gr\u00fc\u00dfe"},
        {"Latin-1 line",
         "[S]\nK=Gr\xfc\xdf"
         "e\n",
         "S", "K", "Gr\u00fc\u00dfe"},
        {"UTF-8 byte order mark", "\xef\xbb\xbf[S]\nK=V\n", "S", "K", "V"},
        {"empty file", "", "S", "K", std::nullopt},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(iniPath(), c.text);
        ProfileFile profile(iniPath());
        QString error;
        ASSERT_TRUE(profile.load(&error)) << error.toStdString();
        EXPECT_EQ(profile.value(QString::fromUtf8(c.section), QString::fromUtf8(c.key)),
                  c.expected);
    }
}

TEST_F(ProfileFileTest, MissingFileIsAnEmptyProfile) {
    ProfileFile profile(pathOf("absent.ini"));
    QString error;
    EXPECT_TRUE(profile.load(&error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(profile.value("S", "K"), std::nullopt);
    EXPECT_FALSE(QFile::exists(pathOf("absent.ini")));
}

TEST_F(ProfileFileTest, UnreadableFileIsAnErrorAndIsNotOverwritten) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.ini"));
    ProfileFile profile(pathOf("folder.ini"));
    QString error;
    EXPECT_FALSE(profile.load(&error));
    EXPECT_EQ(error, "cannot read " + pathOf("folder.ini") + ": Is a directory");

    profile.setValue("S", "K", "1");
    EXPECT_FALSE(profile.save(&error));
    EXPECT_EQ(error, "cannot write " + pathOf("folder.ini") + ": the file has not been read");
    EXPECT_TRUE(QFileInfo(pathOf("folder.ini")).isDir());
}

TEST_F(ProfileFileTest, SaveBeforeLoadDoesNotReplaceTheFile) {
    writeBytes(iniPath(), "[S]\nA=1\n");
    ProfileFile profile(iniPath());
    profile.setValue("S", "B", "2");
    QString error;
    EXPECT_FALSE(profile.save(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readBytes(iniPath()), "[S]\nA=1\n");
}

struct stat lstatOf(const QString& path) {
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

// What is found under the profile's name is refused at once, read no further and left as it is.
TEST_F(ProfileFileTest, WhatIsNoSmallRegularFileIsRefusedUnreadAndKept) {
    const QString pipe = pathOf("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const struct {
        const char* name;
        std::function<void(const QString&)> plant;
        const char* reason;
        bool regular = false;
    } cases[] = {
        {"a named pipe",
         [](const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path), 0600), 0); },
         "it is not a regular file"},
        {"a link to a named pipe",
         [&](const QString& path) { ASSERT_TRUE(QFile::link(pipe, path)); },
         "it is not a regular file"},
        {"a link to /dev/zero",
         [](const QString& path) { ASSERT_TRUE(QFile::link("/dev/zero", path)); },
         "it is not a regular file"},
        {"a file one byte over the limit",
         [](const QString& path) {
             writeBytes(path, "[S]\nK=1\n");
             ASSERT_EQ(::truncate(QFile::encodeName(path), oxplatform::kMaxProfileFileBytes + 1),
                       0);
         },
         "it is larger than 1 MiB", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(iniPath());
        c.plant(iniPath());
        const struct stat planted = lstatOf(iniPath());

        ProfileFile profile(iniPath());
        QString error;
        {
            const oxtest::PipeUnblocker unblocker(pipe);
            const oxtest::PipeUnblocker unblockerOfThisOne(iniPath());
            EXPECT_FALSE(profile.load(&error));
        }
        EXPECT_EQ(error, "cannot read " + iniPath() + ": " + c.reason);
        profile.setValue("S", "K", "2");
        EXPECT_FALSE(profile.save());
        if (!c.regular) {
            // Nor does the writer replace it when asked directly.
            EXPECT_FALSE(profile.canWrite());
            EXPECT_FALSE(oxplatform::writeFileAtomically(iniPath(), "[S]\nK=3\n", &error));
            EXPECT_EQ(error, "cannot write " + iniPath() + ": it is not a regular file");
        }
        const struct stat after = lstatOf(iniPath());
        EXPECT_EQ(after.st_ino, planted.st_ino);
        EXPECT_EQ(after.st_mode, planted.st_mode);
        EXPECT_EQ(after.st_size, planted.st_size);
        EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2)
            << "no temporary file is left behind";
    }
}

TEST_F(ProfileFileTest, AFileOfTheLimitIsRead) {
    QByteArray text = "[S]\nK=1\n;";
    text.append(oxplatform::kMaxProfileFileBytes - text.size(), 'x');
    writeBytes(iniPath(), text);
    ProfileFile profile(iniPath());
    QString error;
    ASSERT_TRUE(profile.load(&error)) << error.toStdString();
    EXPECT_EQ(profile.value("S", "K"), "1");
}

struct WriteCase {
    const char* name;
    QByteArray before;
    const char* section;
    const char* key;
    const char* value;
    QByteArray after;
};

TEST_F(ProfileFileTest, WritesChangeOnlyWhatTheyMust) {
    const WriteCase cases[] = {
        {"value changed in place, the rest kept",
         "; OXView\n[A]\nx=1\n\n[S]\r\nKey = old \r\nOther=2\r\n", "S", "key", "new",
         "; OXView\n[A]\nx=1\n\n[S]\r\nKey = new\r\nOther=2\r\n"},
        {"names matched without regard to case", "[sEcT]\nKEY=1\n", "Sect", "key", "2",
         "[sEcT]\nKEY=2\n"},
        {"first of two keys changed", "[S]\nK=1\nK=2\n", "S", "K", "9", "[S]\nK=9\nK=2\n"},
        {"first of two sections changed", "[S]\nK=1\n[S]\nK=2\n", "S", "K", "9",
         "[S]\nK=9\n[S]\nK=2\n"},
        {"same value leaves the line as it was", "[S]\nK=1   \n", "S", "K", "1", "[S]\nK=1   \n"},
        {"value stored trimmed", "[S]\nK=1\n", "S", "K", "  two words  ", "[S]\nK=two words\n"},
        {"empty value", "[S]\nK=1\n", "S", "K", "", "[S]\nK=\n"},
        {"new key before the section's trailing blank lines", "[S]\nA=1\n\n\n[T]\nB=2\n", "S", "C",
         "3", "[S]\nA=1\nC=3\n\n\n[T]\nB=2\n"},
        {"new key after a closing comment", "[S]\nA=1\n; end of S\n\n[T]\n", "S", "C", "3",
         "[S]\nA=1\n; end of S\nC=3\n\n[T]\n"},
        {"new key in an empty section", "[S]\n[T]\n", "S", "C", "3", "[S]\nC=3\n[T]\n"},
        {"new key at the end without a line end", "[S]\nA=1", "S", "C", "3", "[S]\nA=1\nC=3\n"},
        {"new section at the end", "[S]\nA=1\n", "T", "B", "2", "[S]\nA=1\n\n[T]\nB=2\n"},
        {"new section after a trailing blank line", "[S]\nA=1\n\n", "T", "B", "2",
         "[S]\nA=1\n\n[T]\nB=2\n"},
        {"new section in an empty file", "", "T", "B", "2", "[T]\nB=2\n"},
        {"new lines take the file's line end", "[S]\r\nA=1\r\n", "T", "B", "2",
         "[S]\r\nA=1\r\n\r\n[T]\r\nB=2\r\n"},
        {"Latin-1 lines elsewhere kept byte for byte",
         "[S]\nN=Gr\xfc\xdf"
         "e\nK=1\n",
         "S", "K", "\xc3\xbc",
         "[S]\nN=Gr\xfc\xdf"
         "e\nK=\xc3\xbc\n"},
        {"a changed Latin-1 line becomes UTF-8", "[S]\nN\xe4me=x\n", "S", "N\xc3\xa4me", "y",
         "[S]\nN\xc3\xa4me=y\n"},
        {"byte order mark kept", "\xef\xbb\xbf[S]\nK=1\n", "S", "K", "2", "\xef\xbb\xbf[S]\nK=2\n"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(iniPath(), c.before);
        ProfileFile profile(iniPath());
        ASSERT_TRUE(profile.load());
        const QString section = QString::fromUtf8(c.section);
        const QString key = QString::fromUtf8(c.key);
        ASSERT_TRUE(profile.setValue(section, key, QString::fromUtf8(c.value)));
        QString error;
        ASSERT_TRUE(profile.save(&error)) << error.toStdString();
        EXPECT_EQ(readBytes(iniPath()), c.after);

        ProfileFile reread(iniPath());
        ASSERT_TRUE(reread.load());
        EXPECT_EQ(reread.value(section, key), QString::fromUtf8(c.value).trimmed());
        EXPECT_EQ(profile.value(section, key), reread.value(section, key));
    }
}

TEST_F(ProfileFileTest, SeveralWritesBuildAFileThatReadsBack) {
    ProfileFile profile(iniPath());
    ASSERT_TRUE(profile.load());
    const QString section = "Orvex' for Windows Image File Viewer Version 1.00";
    ASSERT_TRUE(profile.setValue(section, "StartupDirectory", "/home/user/Bilder"));
    ASSERT_TRUE(profile.setValue(section, "SlideShowSlides", "1"));
    ASSERT_TRUE(profile.setValue("Other", "Key", "x"));
    ASSERT_TRUE(profile.setValue(section, "ShowFileNames", "True"));
    ASSERT_TRUE(profile.setValue(section, "slideshowslides", "4"));
    ASSERT_TRUE(profile.save());
    EXPECT_EQ(readBytes(iniPath()),
              "[Orvex' for Windows Image File Viewer Version 1.00]\n"
              "StartupDirectory=/home/user/Bilder\nSlideShowSlides=4\nShowFileNames=True\n"
              "\n[Other]\nKey=x\n");
}

TEST_F(ProfileFileTest, RefusesWhatOneLineCannotHold) {
    const struct {
        const char* name;
        QString section, key, value;
    } cases[] = {
        {"line break in the value", "S", "K", "a\nB=2"},
        {"carriage return in the value", "S", "K", "a\rb"},
        {"zero character in the value", "S", "K", QString("a") + QChar(0) + "b"},
        {"line break in the key", "S", "K\n[T]", "1"},
        {"= in the key", "S", "K=L", "1"},
        {"empty key", "S", "  ", "1"},
        {"key read as a section", "S", "[K", "1"},
        {"key read as a comment", "S", ";K", "1"},
        {"] in the section", "S]x", "K", "1"},
        {"line break in the section", "S\nK=1", "K", "1"},
    };
    const QByteArray before = "[S]\nK=old\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(iniPath(), before);
        ProfileFile profile(iniPath());
        ASSERT_TRUE(profile.load());
        EXPECT_FALSE(profile.setValue(c.section, c.key, c.value));
        EXPECT_EQ(profile.value("S", "K"), "old");
        ASSERT_TRUE(profile.save());
        EXPECT_EQ(readBytes(iniPath()), before);
    }
}

TEST_F(ProfileFileTest, SaveKeepsPermissionsAndLinks) {
    writeBytes(iniPath(), "[S]\nK=1\n");
    ASSERT_EQ(::chmod(QFile::encodeName(iniPath()).constData(), 0640), 0);
    ProfileFile profile(iniPath());
    ASSERT_TRUE(profile.load());
    profile.setValue("S", "K", "2");
    ASSERT_TRUE(profile.save());
    EXPECT_EQ(modeOf(iniPath()), 0640u);

    // A profile reached through a link: the file it points to changes, the link stays.
    const QString link = pathOf("linked.ini");
    ASSERT_TRUE(QFile::link(iniPath(), link));
    ProfileFile linked(link);
    ASSERT_TRUE(linked.load());
    linked.setValue("S", "K", "3");
    ASSERT_TRUE(linked.save());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readBytes(iniPath()), "[S]\nK=3\n");
    EXPECT_EQ(modeOf(iniPath()), 0640u);

    // A new file gets the usual mode, the umask applied.
    const mode_t oldMask = ::umask(027);
    ProfileFile fresh(pathOf("new.ini"));
    ASSERT_TRUE(fresh.load());
    fresh.setValue("S", "K", "1");
    const bool saved = fresh.save();
    ::umask(oldMask);
    ASSERT_TRUE(saved);
    EXPECT_EQ(modeOf(pathOf("new.ini")), 0640u);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 3)
        << "no temporary file is left behind";
}

// A failed save leaves the old file as it was, and no temporary file beside it.
class FailedSaveTest : public ProfileFileTest {
  protected:
    void prepare(const QString& folder) {
        path_ = folder + "/OXView.ini";
        writeBytes(path_, old_);
        profile_ = std::make_unique<ProfileFile>(path_);
        ASSERT_TRUE(profile_->load());
        // Big enough to outgrow any small limit the tests set.
        profile_->setValue("S", "Big", QString(200000, QChar('x')));
    }
    void expectOldFileWhole(const QString& expectedReason) {
        QString error;
        EXPECT_FALSE(profile_->save(&error));
        EXPECT_EQ(error, "cannot write " + path_ + ": " + expectedReason);
        EXPECT_EQ(readBytes(path_), old_);
        EXPECT_EQ(QDir(QFileInfo(path_).path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{"OXView.ini"});
    }

    const QByteArray old_ = "; kept\n[S]\nK=old\n";
    QString path_;
    std::unique_ptr<ProfileFile> profile_;
};

TEST_F(FailedSaveTest, FileSizeLimitLeavesOldFileWhole) {
    prepare(dir_.path());
    // Writes past the limit fail as on a full disk; the signal they raise is ignored here.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit oldLimit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
    rlimit small = oldLimit;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto restore = qScopeGuard([&] {
        ::setrlimit(RLIMIT_FSIZE, &oldLimit);
        std::signal(SIGXFSZ, oldHandler);
    });
    expectOldFileWhole("File too large");
}

TEST_F(FailedSaveTest, FullDiskLeavesOldFileWhole) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    const QString mountPoint = pathOf("small");
    ASSERT_TRUE(QDir().mkpath(mountPoint));
    const QByteArray target = QFile::encodeName(mountPoint);
    if (::mount("tmpfs", target.constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "this machine does not allow mounting a tmpfs";
    const auto unmount = qScopeGuard([&] { ::umount2(target.constData(), MNT_DETACH); });
    // The new file outgrows the disk part way through.
    prepare(mountPoint);
    expectOldFileWhole("No space left on device");
}

TEST_F(FailedSaveTest, ReadOnlyFolderLeavesOldFileWhole) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    const QString folder = pathOf("locked");
    ASSERT_TRUE(QDir().mkpath(folder));
    prepare(folder);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    const auto unlock = qScopeGuard([&] { ::chmod(QFile::encodeName(folder).constData(), 0755); });
    EXPECT_FALSE(profile_->canWrite());
    expectOldFileWhole("Permission denied");
}

TEST_F(ProfileFileTest, CanWriteTellsWhetherSaveCanWork) {
    writeBytes(iniPath(), "[S]\n");
    EXPECT_TRUE(ProfileFile(iniPath()).canWrite()) << "writable file";
    EXPECT_TRUE(ProfileFile(pathOf("absent.ini")).canWrite()) << "absent, folder writable";
    EXPECT_FALSE(ProfileFile(pathOf("no/such/folder.ini")).canWrite()) << "folder missing";
    ASSERT_TRUE(QDir(dir_.path()).mkdir("sub.ini"));
    EXPECT_FALSE(ProfileFile(pathOf("sub.ini")).canWrite()) << "a folder in its place";
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(QFile::encodeName(iniPath()).constData(), 0444), 0);
        EXPECT_FALSE(ProfileFile(iniPath()).canWrite()) << "read-only file";
        ProfileFile readOnly(iniPath());
        ASSERT_TRUE(readOnly.load());
        readOnly.setValue("S", "K", "1");
        EXPECT_FALSE(readOnly.save()) << "a read-only file is not replaced";
        EXPECT_EQ(readBytes(iniPath()), "[S]\n");
    }
}

}  // namespace

namespace {

void setAge(const QString& path, int seconds) {
    const time_t then = ::time(nullptr) - seconds;
    const struct timespec times[2] = {{then, 0}, {then, 0}};
    ASSERT_EQ(
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// A copy killed between writing its temporary file and renaming it leaves the whole new file
// behind; only such files, and only when no write can still be going on, are removed.
TEST_F(ProfileFileTest, StaleTemporaryFilesOfTheWriterAreRemovedAndNothingElse) {
    writeBytes(iniPath(), "[S]\nK=old\n");
    const QByteArray leftOver = "[S]\nK=new\n";
    const struct {
        const char* name;
        int age;
        bool removed;
    } files[] = {
        {".OXView.ini.0123abcd.tmp", 3600, true},
        {".OXView.ini.fedcba98.tmp", 601, true},
        {".OXView.ini.00000001.tmp", 5, false},    // a write of another copy in progress
        {".OXView.ini.0123abc.tmp", 3600, false},  // not the writer's pattern
        {".OXView.ini.0123ABCD.tmp", 3600, false},
        {"OXView.ini.0123abcd.tmp", 3600, false},
        {".OXView.ini.0123abcd.tmp~", 3600, false},
        {".Other.ini.0123abcd.tmp", 3600, false},  // another file's
    };
    for (const auto& f : files) {
        writeBytes(pathOf(f.name), leftOver);
        setAge(pathOf(f.name), f.age);
    }
    // Old, but its writer is still at it (stalled on a slow disk): it holds the lock.
    const QString locked = pathOf(".OXView.ini.aaaabbbb.tmp");
    writeBytes(locked, leftOver);
    setAge(locked, 3600);
    const int writer = ::open(QFile::encodeName(locked).constData(), O_RDONLY);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);
    // Names of the pattern that are no files of ours.
    const QString link = pathOf(".OXView.ini.11112222.tmp");
    ASSERT_TRUE(QFile::link(iniPath(), link));
    setAge(link, 3600);
    const QString folder = pathOf(".OXView.ini.33334444.tmp");
    ASSERT_TRUE(QDir().mkdir(folder));

    EXPECT_EQ(oxplatform::removeStaleTemporaries(iniPath()), 2);
    ::close(writer);

    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(QFileInfo::exists(pathOf(f.name)), !f.removed);
    }
    EXPECT_TRUE(QFileInfo::exists(locked));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(readBytes(iniPath()), "[S]\nK=old\n");

    // Once its writer has let go, the old one goes too; the link's target stays.
    EXPECT_EQ(oxplatform::removeStaleTemporaries(iniPath()), 1);
    EXPECT_FALSE(QFileInfo::exists(locked));
    EXPECT_EQ(readBytes(iniPath()), "[S]\nK=old\n");
}

TEST_F(ProfileFileTest, StaleTemporaryFilesOfAnotherUserAreLeft) {
    if (::geteuid() != 0) GTEST_SKIP() << "making a file of another user needs root";
    writeBytes(iniPath(), "[S]\n");
    const QString theirs = pathOf(".OXView.ini.0123abcd.tmp");
    writeBytes(theirs, "[S]\n");
    ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
    setAge(theirs, 3600);
    EXPECT_EQ(oxplatform::removeStaleTemporaries(iniPath()), 0);
    EXPECT_TRUE(QFileInfo::exists(theirs));
}

// The clean-up looks where the writer writes: beside the file a link points to.
TEST_F(ProfileFileTest, StaleTemporaryFilesBesideALinksTargetAreRemoved) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir("real"));
    const QString target = pathOf("real/OXView.ini");
    writeBytes(target, "[S]\n");
    ASSERT_TRUE(QFile::link(target, iniPath()));
    const QString stale = pathOf("real/.OXView.ini.0123abcd.tmp");
    writeBytes(stale, "[S]\n");
    setAge(stale, 3600);
    EXPECT_EQ(oxplatform::removeStaleTemporaries(iniPath()), 1);
    EXPECT_FALSE(QFileInfo::exists(stale));
}

}  // namespace
