// Copying, moving, renaming and deleting on real folders: what arrives, what is kept, what a
// failure leaves behind (never a partial or hidden file, never a lost one), locks held by a
// second real process, and a real full disk.
#include "platform/file_transfer.h"
#include "platform/file_status.h"
#include "platform/peer_process.h"
#include "support/scoped_trash.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

using oxplatform::CopyOrMoveFile;
using oxplatform::DeleteResult;
using oxplatform::RenameResult;
using oxtest::modeOf;
using oxtest::PeerProcess;
using oxtest::statOf;

namespace {

// Fills a buffer with pseudo-random bytes that are the same for the same size and seed. Unlike a
// constant fill, they make a missing, repeated or misplaced block show up in a comparison. Another
// seed gives other content, which tells an old file from a new one.
QByteArray contentOf(qint64 size, int seed = 1) {
    QByteArray data(size, Qt::Uninitialized);
    quint32 state = 2463534242u + seed;
    for (qint64 i = 0; i < size; ++i) {
        // The state is unsigned 32-bit, so bits shifted out are simply dropped. Each byte depends
        // on all the steps before it.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        data[i] = char(state);
    }
    return data;
}

// The ASSERTs end this helper, not the test that called it. The file is closed, and its data
// written out, when `file` goes out of scope.
void writeTo(const QString& path, const QByteArray& data) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(data), data.size());
}

QByteArray readFrom(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives "<missing>" and not an empty array, so it cannot be
    // mistaken for an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void setModified(const QString& path, time_t seconds, long nanoseconds) {
    // The first element is the time of access and the second the time of modification; the
    // nanoseconds go to the second alone.
    const struct timespec times[2] = {{seconds, 0}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// Sets the mode afterwards with chmod, which the umask does not cut down as it does the mode of a
// new file.
void setMode(const QString& path, mode_t mode) {
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// Every name in the folder, hidden ones too, so that a temporary file left behind shows.
QStringList entries(const QString& folder) {
    // QDir::System is needed for links to nothing and for pipes, which QDir leaves out otherwise.
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Gives every test an empty "from" and an empty "to" folder inside one temporary folder, which is
// removed with the fixture. from() and to() build paths and create nothing.
class FileTransferTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(base.isValid());
        source = base.filePath("from");
        target = base.filePath("to");
        ASSERT_TRUE(QDir().mkpath(source));
        ASSERT_TRUE(QDir().mkpath(target));
    }
    QString from(const QString& name) const { return source + "/" + name; }
    QString to(const QString& name) const { return target + "/" + name; }

    QTemporaryDir base;
    QString source, target;
};

// --- Content, dates and modes --------------------------------------------------------------

struct SizeCase {
    // Becomes part of the test's name, where googletest takes letters, digits and underscores
    // only.
    const char* name;
    qint64 size;
    bool move;
};

class CopyOfSize : public FileTransferTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(CopyOfSize, ArrivesWholeWithItsDateAndModeInOneProgressCallPerBlock) {
    const SizeCase& c = GetParam();
    const QByteArray data = contentOf(c.size);
    writeTo(from("a.tif"), data);
    // A new file under the usual umask of 022 would get 0644, so 0640 at the other end shows that
    // the mode was really carried over.
    setMode(from("a.tif"), 0640);
    // Must come after the writing, which would set the date anew. The nanoseconds use all nine
    // digits, so a date rounded to micro- or milliseconds would show.
    setModified(from("a.tif"), 1'300'000'000, 123'456'789);
    // Read before the call, because a move leaves no source to ask.
    const struct stat before = statOf(from("a.tif"));

    QList<qint64> reported;
    const int result =
        CopyOrMoveFile(from("a.tif"), to("a.tif"), c.move, [&](qint64 done, qint64 total) {
            EXPECT_EQ(total, c.size);
            reported << done;
            // True tells the copy to go on.
            return true;
        });

    EXPECT_EQ(result, oxplatform::kCopyDone);
    EXPECT_EQ(readFrom(to("a.tif")), data);
    const struct stat after = statOf(to("a.tif"));
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, 123'456'789) << "the date keeps its full precision";
    EXPECT_EQ(after.st_mode & 07777, 0640u) << "the source's mode, whatever the umask";
    EXPECT_EQ(QFile::exists(from("a.tif")), !c.move);
    EXPECT_EQ(entries(target), QStringList{"a.tif"});
    // Rounds up to whole blocks. If a block is 31744 bytes, as the first case has it, the large
    // file of 5244114 bytes takes 166 calls, one full block exactly one, and an empty file none.
    const qint64 blocks = (c.size + oxplatform::kCopyBlockSize - 1) / oxplatform::kCopyBlockSize;
    ASSERT_EQ(reported.size(), blocks);
    // An empty file reports nothing, and last() must not be called on an empty list.
    if (blocks > 0) {
        EXPECT_EQ(reported.last(), c.size);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, CopyOfSize,
                         ::testing::Values(SizeCase{"exactly_one_block", 31744, false},
                                           SizeCase{"empty", 0, false},
                                           SizeCase{"empty_moved", 0, true},
                                           SizeCase{"large", 5 * 1024 * 1024 + 1234, false},
                                           SizeCase{"large_moved", 5 * 1024 * 1024 + 1234, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileTransferTest, AReadOnlySourceGivesAReadOnlyCopyAndAMoveKeepsIt) {
    const QByteArray data = contentOf(40000);
    for (bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        writeTo(from("ro.tif"), data);
        setMode(from("ro.tif"), 0444);
        QString reason;
        const int result = CopyOrMoveFile(from("ro.tif"), to(move ? "moved.tif" : "copied.tif"),
                                          move, {}, &reason);
        const QString copy = to(move ? "moved.tif" : "copied.tif");
        // The move does its copying and then may not remove a read-only source, so it reports a
        // failure although the copy is complete. Both files are there afterwards.
        EXPECT_EQ(result, move ? oxplatform::kCopyReadOrRemoveFailed : oxplatform::kCopyDone);
        EXPECT_EQ(readFrom(copy), data) << "the complete copy stays";
        EXPECT_EQ(modeOf(copy), 0444u);
        EXPECT_EQ(readFrom(from("ro.tif")), data) << "the read-only source is not removed";
        if (move) {
            EXPECT_TRUE(reason.contains("read-only")) << reason.toStdString();
        }
        // Makes the source writable again, so that the next round can open it for writing and the
        // temporary folder can be cleared.
        setMode(from("ro.tif"), 0644);
    }
}

TEST_F(FileTransferTest, SetUserIdBitsAreNotCarriedOver) {
    writeTo(from("tool"), "x");
    // The mode is set after the content, since writing to a file can clear these two bits. Of
    // 06755 the copy must keep 0755.
    setMode(from("tool"), 06755);
    ASSERT_EQ(CopyOrMoveFile(from("tool"), to("tool"), false), oxplatform::kCopyDone);
    EXPECT_EQ(modeOf(to("tool")), 0755u);
}

// --- What stands at the destination --------------------------------------------------------

TEST_F(FileTransferTest, AnExistingWritableFileIsReplacedWholeWithoutAQuestion) {
    writeTo(from("a.tif"), "new");
    // The old file is much longer than the new one: anything written over it in place without
    // cutting it would leave a tail behind.
    writeTo(to("a.tif"), contentOf(100000));
    setMode(to("a.tif"), 0600);
    // The copy comes first because the move uses up the source.
    for (bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        EXPECT_EQ(CopyOrMoveFile(from("a.tif"), to("a.tif"), move), oxplatform::kCopyDone);
        EXPECT_EQ(readFrom(to("a.tif")), "new");
        EXPECT_EQ(entries(target), QStringList{"a.tif"});
    }
    EXPECT_FALSE(QFile::exists(from("a.tif")));
}

TEST_F(FileTransferTest, ADestinationThatMayNotBeReplacedIsLeftAsItWas) {
    // Made with a seed of its own, so that it cannot equal other test content.
    const QByteArray kept = contentOf(5000, 7);
    const struct {
        const char* name;
        // Puts the obstacle at the given path; it is called once per case.
        std::function<void(const QString&)> make;  // given the destination's path
    } cases[] = {
        {"read-only file",
         [&](const QString& path) {
             writeTo(path, kept);
             setMode(path, 0444);
         }},
        {"folder", [](const QString& path) { QDir().mkpath(path); }},
    };
    writeTo(from("a.tif"), "new");
    for (const auto& c : cases) {
        for (bool move : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (move ? ", move" : ", copy"));
            const QString destination = to(QString(c.name).replace(' ', '_'));
            // The move finds what the copy before it left standing. Making it again would fail for
            // the read-only file, which an ordinary user cannot open for writing.
            if (!QFileInfo::exists(destination)) c.make(destination);
            QString reason;
            EXPECT_EQ(CopyOrMoveFile(from("a.tif"), destination, move, {}, &reason),
                      oxplatform::kCopyNotStarted);
            EXPECT_FALSE(reason.isEmpty());
            if (QFileInfo(destination).isFile()) {
                // A folder has no content to compare; that it is still there shows in the list of
                // names at the end.
                EXPECT_EQ(readFrom(destination), kept);
            }
            EXPECT_EQ(readFrom(from("a.tif")), "new");
        }
    }
    EXPECT_EQ(entries(target), (QStringList{"folder", "read-only_file"}));
}

// A copy that opened the destination and wrote to it would go through the link and change the
// other file. The link itself has to give way to a plain file.
TEST_F(FileTransferTest, ALinkAtTheDestinationIsReplacedAndWhatItPointsToIsNot) {
    writeTo(from("a.tif"), "new");
    writeTo(base.filePath("elsewhere.tif"), "elsewhere");
    ASSERT_TRUE(QFile::link(base.filePath("elsewhere.tif"), to("a.tif")));
    EXPECT_EQ(CopyOrMoveFile(from("a.tif"), to("a.tif"), false), oxplatform::kCopyDone);
    EXPECT_FALSE(QFileInfo(to("a.tif")).isSymLink());
    EXPECT_EQ(readFrom(to("a.tif")), "new");
    EXPECT_EQ(readFrom(base.filePath("elsewhere.tif")), "elsewhere");
}

TEST_F(FileTransferTest, TheSameFileUnderAnyNameIsLeftAlone) {
    const QByteArray data = contentOf(70000);
    writeTo(from("a.tif"), data);
    // A hard link is a second name for the same file, so comparing paths cannot find it out; the
    // file's identity has to be compared.
    ASSERT_EQ(::link(QFile::encodeName(from("a.tif")).constData(),
                     QFile::encodeName(to("hard.tif")).constData()),
              0);
    ASSERT_TRUE(QFile::link(from("a.tif"), to("soft.tif")));
    // The source's own path, a hard link, a symbolic link, and the same path written by a detour.
    // Opening any of them for writing with truncation would empty the source.
    const QString names[] = {from("a.tif"), to("hard.tif"), to("soft.tif"),
                             source + "/../from/a.tif"};
    for (const QString& other : names) {
        for (bool move : {false, true}) {
            SCOPED_TRACE((other + (move ? " moved" : " copied")).toStdString());
            QString reason;
            EXPECT_EQ(CopyOrMoveFile(from("a.tif"), other, move, {}, &reason),
                      oxplatform::kCopyNotStarted);
            EXPECT_EQ(reason, "it is the same file");
            EXPECT_EQ(readFrom(from("a.tif")), data) << "not emptied";
        }
    }
    EXPECT_EQ(entries(target), (QStringList{"hard.tif", "soft.tif"}));
    EXPECT_EQ(entries(source), QStringList{"a.tif"});
}

TEST_F(FileTransferTest, NothingIsMadeWithoutAFolderOrASource) {
    writeTo(from("a.tif"), "data");
    // Opening a pipe for reading waits until somebody writes to it, and here nobody does. The kind
    // of file must therefore be found out before it is opened in that way.
    ASSERT_EQ(::mkfifo(QFile::encodeName(from("pipe")).constData(), 0644), 0);
    const struct {
        const char* name;
        // The full paths of source and destination. The case with a folder as its source uses the
        // empty "to" folder itself.
        QString from, to;
    } cases[] = {
        {"missing destination folder", from("a.tif"), target + "/missing/a.tif"},
        {"missing source", from("gone.tif"), to("gone.tif")},
        {"source is a folder", target, to("folder")},
        {"source is a named pipe", from("pipe"), to("pipe")},  // must not hang
    };
    for (const auto& c : cases) {
        for (bool move : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (move ? ", move" : ", copy"));
            QString reason;
            EXPECT_EQ(CopyOrMoveFile(c.from, c.to, move, {}, &reason), oxplatform::kCopyNotStarted);
            EXPECT_FALSE(reason.isEmpty());
        }
    }
    // None of the eight attempts may leave anything behind, hidden names included.
    EXPECT_TRUE(entries(target).isEmpty());
    EXPECT_EQ(readFrom(from("a.tif")), "data");
}

// --- Locks held by another program ---------------------------------------------------------

struct LockCase {
    // Used as the test's name, so it has to keep to letters, digits and underscores.
    const char* name;
    bool shared;  // the other program's lock
    bool move;
    int result;
};

class LockedSource : public FileTransferTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(LockedSource, IsCopiedOnlyWhenSharedAndNeverMoved) {
    const LockCase& c = GetParam();
    const QByteArray data = contentOf(50000);
    writeTo(from("held.tif"), data);
    // Arguments for the helper program, which takes the lock as a separate process. Without
    // "--shared" the lock is exclusive.
    QStringList arguments{"flock", "--file", from("held.tif")};
    if (c.shared) arguments << "--shared";
    PeerProcess holder(arguments);
    // The copy may start only when the lock is really held. Without this wait the two processes
    // would race and the copy might go through before the lock.
    ASSERT_EQ(holder.waitForLine("locked"), "locked") << holder.lines().join('\n').toStdString();

    // An exclusive lock stops both the copy and the move. A shared one still lets others read, so
    // the copy passes, but the move would take the file away from its reader and is refused.
    EXPECT_EQ(CopyOrMoveFile(from("held.tif"), to("held.tif"), c.move), c.result);
    EXPECT_EQ(readFrom(from("held.tif")), data);
    if (c.result == oxplatform::kCopyDone)
        EXPECT_EQ(readFrom(to("held.tif")), data);
    else
        EXPECT_TRUE(entries(target).isEmpty()) << "nothing is created";
}

INSTANTIATE_TEST_SUITE_P(
    Locks, LockedSource,
    ::testing::Values(LockCase{"exclusive_copy", false, false, oxplatform::kCopyNotStarted},
                      LockCase{"exclusive_move", false, true, oxplatform::kCopyNotStarted},
                      LockCase{"shared_copy", true, false, oxplatform::kCopyDone},
                      LockCase{"shared_move", true, true, oxplatform::kCopyNotStarted}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileTransferTest, ADestinationHeldByAnotherProgramIsNotReplaced) {
    writeTo(from("a.tif"), "new");
    writeTo(to("a.tif"), "in use");
    // A shared lock is enough here, because replacing the file would pull it from under a program
    // that is reading it. Move is asked for, so the source must be seen to stay as well.
    PeerProcess holder({"flock", "--file", to("a.tif"), "--shared"});
    ASSERT_EQ(holder.waitForLine("locked"), "locked");
    QString reason;
    EXPECT_EQ(CopyOrMoveFile(from("a.tif"), to("a.tif"), true, {}, &reason),
              oxplatform::kCopyNotStarted);
    EXPECT_TRUE(reason.contains("in use")) << reason.toStdString();
    EXPECT_EQ(readFrom(to("a.tif")), "in use");
    EXPECT_EQ(readFrom(from("a.tif")), "new");
    EXPECT_EQ(entries(target), QStringList{"a.tif"});
}

// --- Stopping part way -----------------------------------------------------------------------

TEST_F(FileTransferTest, ACancelledCopyLeavesNoPartialFileAndTheOldOneWhole) {
    // Ten blocks, so that the copy is well under way but far from its end when it is stopped.
    const QByteArray data = contentOf(10 * oxplatform::kCopyBlockSize);
    writeTo(from("a.tif"), data);
    writeTo(to("a.tif"), "old");
    for (bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        int calls = 0;
        // The first call answers true (1 < 2) and the second false (2 < 2), so the copy stops
        // after two blocks of ten.
        EXPECT_EQ(CopyOrMoveFile(from("a.tif"), to("a.tif"), move,
                                 [&](qint64, qint64) { return ++calls < 2; }),
                  oxplatform::kCopyCancelled);
        EXPECT_EQ(calls, 2) << "the copy stops at the answer";
        EXPECT_EQ(readFrom(to("a.tif")), "old");
        // The two blocks already written must be gone, under whatever name they were kept
        // meanwhile.
        EXPECT_EQ(entries(target), QStringList{"a.tif"});
        EXPECT_EQ(readFrom(from("a.tif")), data);
    }
}

// A tmpfs of `kib` KiB mounted for the test; only root may mount one.
class SmallDisk {
  public:
    // Makes the folder and mounts the file system on it. A failed mount does not stop the test
    // here; the caller asks mounted() and skips.
    SmallDisk(const QString& at, int kib) : at_(QFile::encodeName(at)) {
        QDir().mkpath(at);
        // For 64 this gives "size=64k,mode=0755".
        const QByteArray options = "size=" + QByteArray::number(kib) + "k,mode=0755";
        mounted_ = ::mount("tmpfs", at_.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                           options.constData()) == 0;
        // errno has to be read straight after the failed call, before another call changes it.
        error_ = mounted_ ? 0 : errno;
    }
    ~SmallDisk() {
        // MNT_DETACH takes the mount out of the folder tree at once even if something still uses
        // it. A SmallDisk is a local of the test, so this happens before the fixture removes its
        // temporary folder.
        if (mounted_) ::umount2(at_.constData(), MNT_DETACH);
    }
    // A copy would unmount the same place a second time.
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }
    std::string error() const { return strerror(error_); }

  private:
    QByteArray at_;
    bool mounted_ = false;
    int error_ = 0;
};

TEST_F(FileTransferTest, OnAFullDiskTheCopyFailsShortAndTheOldFileSurvives) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs for the full disk needs root";
    const QString full = base.filePath("full");
    SmallDisk disk(full, 64);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here: " << disk.error();

    // 256 KiB cannot fit on a disk of 64 KiB, while the 4 KiB of the old file leave room for the
    // copy to begin and then run out.
    const QByteArray data = contentOf(256 * 1024);
    const QByteArray old = contentOf(4096, 3);
    writeTo(from("big.tif"), data);
    writeTo(full + "/big.tif", old);
    for (bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        QString reason;
        EXPECT_EQ(CopyOrMoveFile(from("big.tif"), full + "/big.tif", move, {}, &reason),
                  oxplatform::kCopyShortWrite);
        // The reason must be the system's own text for a full disk, in the current locale, not a
        // general message.
        EXPECT_EQ(reason, QString::fromLocal8Bit(strerror(ENOSPC)));
        EXPECT_EQ(readFrom(full + "/big.tif"), old) << "the existing destination survives intact";
        // The disk is full when the copy fails, so a partial file left there would also keep the
        // second round from having its space.
        EXPECT_EQ(entries(full), QStringList{"big.tif"}) << "the partial copy is gone";
        EXPECT_EQ(readFrom(from("big.tif")), data);
    }
}

// --- Renaming --------------------------------------------------------------------------------

TEST(FileNameRules, AcceptFileNamesAloneAndSayWhatIsWrongWithTheRest) {
    const struct {
        QString name;
        bool accepted;
    } cases[] = {
        {"scan.tif", true},
        {".hidden", true},
        {"..x", true},
        {"a b", true},
        {"", false},
        {".", false},
        {"..", false},
        {"a/b.tif", false},
        {"/tmp/x", false},
        {"folder/", false},
        {QString("a") + QChar(0) + "b", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // An empty answer means that the name is accepted; otherwise the text says what is wrong
        // with it.
        EXPECT_EQ(oxplatform::fileNameProblem(c.name).isEmpty(), c.accepted);
    }
}

TEST_F(FileTransferTest, RenamingNeverReplacesAFile) {
    writeTo(from("a.tif"), "a");
    writeTo(from("b.tif"), "b");
    QString reason;
    EXPECT_EQ(oxplatform::renameFile(from("a.tif"), "b.tif", &reason), RenameResult::NameTaken);
    EXPECT_EQ(reason, "a file named \"b.tif\" already exists");
    EXPECT_EQ(readFrom(from("a.tif")), "a");
    EXPECT_EQ(readFrom(from("b.tif")), "b");

    // The ordinary question whether a file exists follows the link and answers no here. The name
    // is taken all the same, and a plain rename would destroy the link.
    ASSERT_TRUE(QFile::link(base.filePath("nowhere"), from("dangling")));
    EXPECT_EQ(oxplatform::renameFile(from("a.tif"), "dangling"), RenameResult::NameTaken)
        << "a link to nothing is a name taken too";

    EXPECT_EQ(oxplatform::renameFile(from("a.tif"), "c.tif"), RenameResult::Renamed);
    EXPECT_EQ(entries(source), (QStringList{"b.tif", "c.tif", "dangling"}));
    EXPECT_EQ(readFrom(from("c.tif")), "a");

    // The file finds its own name taken by itself, which must count as done and not as NameTaken.
    EXPECT_EQ(oxplatform::renameFile(from("c.tif"), "c.tif"), RenameResult::Renamed)
        << "its own name renames nothing";
    // A change of case alone is a real rename; the file is then read under the new spelling.
    EXPECT_EQ(oxplatform::renameFile(from("c.tif"), "C.tif"), RenameResult::Renamed);
    EXPECT_EQ(readFrom(from("C.tif")), "a");
}

TEST_F(FileTransferTest, ARenameThatCannotBeDoneChangesNothing) {
    writeTo(from("a.tif"), "a");
    const struct {
        const char* name;
        // The new name is a bare file name, not a path. "../a.tif" would carry the file out of its
        // folder.
        QString path, newName;
    } cases[] = {{"name with a folder", from("a.tif"), "../a.tif"},
                 {"empty name", from("a.tif"), ""},
                 {"missing file", from("gone.tif"), "b.tif"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString reason;
        EXPECT_EQ(oxplatform::renameFile(c.path, c.newName, &reason), RenameResult::Failed);
        EXPECT_FALSE(reason.isEmpty());
    }
    EXPECT_EQ(entries(source), QStringList{"a.tif"});
    // Looks one folder up as well, where "../a.tif" would have put the file.
    EXPECT_EQ(entries(base.path()), (QStringList{"from", "to"}));
}

// --- Deleting --------------------------------------------------------------------------------

TEST_F(FileTransferTest, ADeletedFileGoesToTheTrashFromWhereItCanBeRestored) {
    // The second round starts without a data folder, so the trash has to be made from the ground
    // up.
    for (bool dataHomeExists : {true, false}) {
        SCOPED_TRACE(dataHomeExists ? "data folder present" : "data folder still to be made");
        const QString home = base.filePath(dataHomeExists ? "home" : "fresh-home");
        oxtest::ScopedTrash trash(home, dataHomeExists);
        // Written in each round, since the round before has moved the file away.
        writeTo(from("a.tif"), "picture");
        QString reason;
        EXPECT_EQ(oxplatform::moveToTrashOrDelete(from("a.tif"), &reason), DeleteResult::Trashed)
            << reason.toStdString();
        EXPECT_FALSE(QFile::exists(from("a.tif")));
        EXPECT_TRUE(trash.holds("a.tif"));
        // The content is compared too: the file in the trash has to be the whole original, not
        // just an entry with its name.
        EXPECT_EQ(readFrom(trash.dataHome() + "/Trash/files/a.tif"), "picture");
    }
    EXPECT_FALSE(QFile::exists(QDir::currentPath() + "/files/a.tif"));
}

TEST_F(FileTransferTest, WhatCannotBeTrashedOrIsNoFileStaysWhereItIs) {
    oxtest::ScopedTrash trash(base.filePath("home"));
    const QString locked = base.filePath("locked");
    ASSERT_TRUE(QDir().mkpath(locked));
    writeTo(locked + "/keep.tif", "keep");
    // Taking a file out of a folder needs write permission on the folder, not on the file, so the
    // folder is the one that is locked.
    setMode(locked, 0555);
    // Root may write anywhere, so the refusal is tried as nobody then (the saved id returns).
    const bool root = ::geteuid() == 0;
    if (root) {
        // Changes the effective user id alone; -1 leaves the real and the saved id as they are.
        // The saved id is still root's, which is what allows the way back.
        ASSERT_EQ(::setresuid(-1, 65534, -1), 0);
    }
    QString reason;
    // The result is kept and checked after the id is restored. A check that ended the test in
    // between would leave the process running as nobody.
    const DeleteResult result = oxplatform::moveToTrashOrDelete(locked + "/keep.tif", &reason);
    if (root) {
        ASSERT_EQ(::setresuid(-1, 0, -1), 0);
    }
    // Gives the folder its write permission back, without which an ordinary user could not clear
    // the temporary folder.
    setMode(locked, 0755);
    EXPECT_EQ(result, DeleteResult::Failed);
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(readFrom(locked + "/keep.tif"), "keep");

    EXPECT_EQ(oxplatform::moveToTrashOrDelete(target), DeleteResult::Failed) << "a folder";
    EXPECT_TRUE(QFileInfo(target).isDir());
    EXPECT_EQ(oxplatform::moveToTrashOrDelete(from("gone.tif")), DeleteResult::Failed);
}

TEST_F(FileTransferTest, AFileOnAFileSystemWithoutATrashIsDeleted) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a file system without a trash needs root";
    const QString stick = base.filePath("stick");
    SmallDisk disk(stick, 256);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here: " << disk.error();
    oxtest::ScopedTrash trash(base.filePath("home"));
    // The name of a user's own trash at the top of a mounted file system: ".Trash-" and the user
    // id, so ".Trash-0" for root.
    const QString ownTrash = stick + "/.Trash-" + QString::number(::getuid());
    // The mount is a file system of its own. A rename cannot cross from it to the trash in the
    // home folder, so the trash has to be on the mount itself.
    writeTo(stick + "/a.tif", "picture");
    EXPECT_EQ(oxplatform::moveToTrashOrDelete(stick + "/a.tif"), DeleteResult::Trashed)
        << "while the file system can have a trash of its own, the file goes there";
    EXPECT_EQ(readFrom(ownTrash + "/files/a.tif"), "picture");

    // A file where that trash would be made keeps it from being made.
    ASSERT_TRUE(QDir(ownTrash).removeRecursively());
    // An empty file now holds the name that the trash folder needs, so the folder cannot be made.
    writeTo(ownTrash, "");
    writeTo(stick + "/a.tif", "picture");
    // Deleted, and not Trashed, tells the caller that the file is gone for good. The check of the
    // home trash below shows that it was not copied there either.
    EXPECT_EQ(oxplatform::moveToTrashOrDelete(stick + "/a.tif"), DeleteResult::Deleted);
    EXPECT_FALSE(QFile::exists(stick + "/a.tif"));
    EXPECT_FALSE(trash.holds("a.tif"));
}

}  // namespace
