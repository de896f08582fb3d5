/*
 * Checks how the program picks a private folder for its hand-off socket and start-up lock, and how
 * the lock passes between processes. One fixture redirects the environment variables behind that
 * choice into a temporary folder and spoils the candidates in turn: the XDG runtime folder, the
 * per-user folder, the one in the cache, and last a folder for this run alone. The other skips the
 * choice, hands a fixed folder to InstanceLock::acquire and starts peer processes as competing
 * copies. Most checks look at the result on disk, at mode, owner and contents, as well as at what
 * the calls return.
 */
#include "platform/instance_lock.h"
#include "platform/file_status.h"
#include "platform/handoff_channel.h"
#include "platform/peer_process.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <functional>
#include <iostream>

using oxplatform::InstanceLock;
using oxplatform::RuntimeFolder;
using oxtest::modeOf;
using oxtest::PeerProcess;
using oxtest::statOf;

namespace {

// The mode is set by a separate chmod because mkdir filters its mode through the umask, so 0755 or
// 01777 might not arrive whole. It returns false when the path already exists, so callers that
// plant repeatedly must clear the place first.
bool makeFolder(const QString& path, mode_t mode) {
    return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0 &&
           ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Whether the kernel lists process `pid` as waiting for an flock() lock.
bool waitsForLock(qint64 pid) {
    // A waiting request looks like "1: -> FLOCK ADVISORY WRITE 4321 ...", which puts the arrow in
    // field 1, the kind in field 2 and the process in field 5. A lock that is held has no arrow,
    // so its holder is not mistaken for a waiter.
    QFile locks("/proc/locks");
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 5 && fields[1] == "->" && fields[2] == "FLOCK" &&
            fields[5].toLongLong() == pid)
            return true;
    }
    return false;
}

// Points the temporary folder, the cache folder and XDG_RUNTIME_DIR at folders of the test,
// and puts them back.
class RuntimeFolderTest : public ::testing::Test {
  protected:
    // The old values are read before anything is overwritten. The temporary folder is created, but
    // the cache folder is only named, so each test decides whether it exists and in what state.
    // XDG_RUNTIME_DIR starts unset, so the per-user folder is the first candidate unless a test
    // sets the variable.
    void SetUp() override {
        savedTmp_ = qgetenv("TMPDIR");
        savedRuntime_ = qgetenv("XDG_RUNTIME_DIR");
        savedCache_ = qgetenv("XDG_CACHE_HOME");
        hadRuntime_ = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        hadCache_ = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
        tmp_ = base_.filePath("tmp");
        cache_ = base_.filePath("cache");
        ASSERT_TRUE(QDir().mkpath(tmp_));
        qputenv("TMPDIR", QFile::encodeName(tmp_));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache_));
        qunsetenv("XDG_RUNTIME_DIR");
    }
    void TearDown() override {
        restore("TMPDIR", savedTmp_, !savedTmp_.isNull());
        restore("XDG_RUNTIME_DIR", savedRuntime_, hadRuntime_);
        restore("XDG_CACHE_HOME", savedCache_, hadCache_);
    }
    // A variable that was absent is removed again instead of being set to an empty value, because
    // an empty variable still counts as set.
    static void restore(const char* name, const QByteArray& value, bool wasSet) {
        if (wasSet)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    // Only computes the expected path and creates nothing: for user 1000 it ends in "oxview-1000".
    // The cache folder below uses the same last name under another parent.
    QString userFolder() const { return QStringLiteral("%1/oxview-%2").arg(tmp_).arg(::geteuid()); }
    QString cacheFolder() const {
        return QStringLiteral("%1/oxview-%2").arg(cache_).arg(::geteuid());
    }
    // Folders of this run alone that the temporary folder holds.
    QStringList runFolders() const {
        // The dash before the star keeps the shared user folder out of the list: "oxview-1000-ab"
        // matches, "oxview-1000" does not.
        return QDir(tmp_).entryList({QStringLiteral("oxview-%1-*").arg(::geteuid())},
                                    QDir::Dirs | QDir::Hidden);
    }

    // Constructed before SetUp changes TMPDIR, so it lies in the real temporary folder. It removes
    // everything below it when the fixture is destroyed.
    QTemporaryDir base_;
    QString tmp_, cache_;
    QByteArray savedTmp_, savedRuntime_, savedCache_;
    bool hadRuntime_ = false, hadCache_ = false;
};

TEST_F(RuntimeFolderTest, PrivateXdgRuntimeDirIsUsed) {
    const QString runtime = base_.filePath("run");
    ASSERT_TRUE(makeFolder(runtime, 0700));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    const RuntimeFolder folder = oxplatform::privateRuntimeFolder();
    EXPECT_EQ(folder.path, runtime);
    EXPECT_TRUE(folder.shared);
    // The fallback must not be created as a side effect when the first candidate is good enough.
    EXPECT_FALSE(QFileInfo::exists(userFolder()));
}

// Each value fails for a different reason, yet all must end in the same user folder. The link is
// refused although its target would pass as a folder of its own. The first case creates the user
// folder and the later ones find it there.
TEST_F(RuntimeFolderTest, UnsuitableXdgRuntimeDirGivesWayToTheUserFolder) {
    const QString loose = base_.filePath("loose");
    ASSERT_TRUE(makeFolder(loose, 0750));
    const QString target = base_.filePath("target");
    ASSERT_TRUE(makeFolder(target, 0700));
    const QString link = base_.filePath("link");
    ASSERT_TRUE(QFile::link(target, link));
    const struct {
        const char* name;
        QString value;
    } cases[] = {
        {"relative", "run/user"},
        {"open to the group", loose},
        {"a link to a private folder", link},
        {"absent", base_.filePath("absent")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(c.value));
        const RuntimeFolder folder = oxplatform::privateRuntimeFolder();
        EXPECT_EQ(folder.path, userFolder());
        EXPECT_TRUE(folder.shared);
        EXPECT_EQ(modeOf(userFolder()), 0700u);
        EXPECT_EQ(statOf(userFolder()).st_uid, ::geteuid());
    }
}

TEST_F(RuntimeFolderTest, UserFolderIsMadePrivateWhateverTheUmask) {
    // With an empty umask, any excess permission asked for at creation would stay visible in the
    // mode. The mask belongs to the whole process, so it is put back before the checks.
    const mode_t oldMask = ::umask(0);
    const RuntimeFolder folder = oxplatform::privateRuntimeFolder();
    ::umask(oldMask);
    EXPECT_EQ(folder.path, userFolder());
    EXPECT_TRUE(folder.shared);
    EXPECT_TRUE(S_ISDIR(statOf(userFolder()).st_mode));
    EXPECT_EQ(modeOf(userFolder()), 0700u);

    // The next copy finds it and uses it as it is.
    EXPECT_EQ(oxplatform::privateRuntimeFolder().path, folder.path);
}

// What others may plant in the temporary folder under the user folder's name.
std::vector<std::pair<const char*, std::function<void(const QString&)>>> plantings(
    const QString& elsewhere) {
    // Each entry pairs a name for the trace with a function that plants the obstacle at the path
    // it is given. An ASSERT inside such a function leaves only that function; the calling test
    // carries on with the failure recorded. The folder name is captured by value because the
    // functions run after this call, when the caller's temporary string may be gone.
    std::vector<std::pair<const char*, std::function<void(const QString&)>>> cases = {
        {"open to others", [](const QString& path) { ASSERT_TRUE(makeFolder(path, 0755)); }},
        {"a link to a private folder",
         [elsewhere](const QString& path) {
             if (!QFileInfo::exists(elsewhere)) ASSERT_TRUE(makeFolder(elsewhere, 0700));
             ASSERT_TRUE(QFile::link(elsewhere, path));
         }},
        {"a file", [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         }}};
    // Only root may give a folder away with chown, so other users get a printed note in place of
    // this case.
    if (::geteuid() == 0)
        cases.push_back({"another user's", [](const QString& path) {
                             ASSERT_TRUE(makeFolder(path, 0700));
                             ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534),
                                       0);
                         }});
    else
        std::cout << "[ NOTE     ] a folder of another user can be planted by root only\n";
    return cases;
}

// A folder goes with the first call, a file or a link with the second. The results are ignored,
// since one of the two normally has nothing to do, and neither has when the path is free.
void removePlanted(const QString& path) {
    QDir(path).removeRecursively();
    QFile::remove(path);
}

// Every copy of the user then still meets in one folder, and finds the others there.
TEST_F(RuntimeFolderTest, PlantedUserFolderGivesWayToTheUsersCacheFolder) {
    for (const auto& [name, plant] : plantings(base_.filePath("elsewhere"))) {
        SCOPED_TRACE(name);
        removePlanted(userFolder());
        plant(userFolder());
        // Taken before the folder is chosen, so that the comparison at the end of the loop would
        // show a changed mode or owner.
        const struct stat planted = statOf(userFolder());

        const RuntimeFolder folder = oxplatform::privateRuntimeFolder();
        EXPECT_EQ(folder.path, cacheFolder());
        EXPECT_TRUE(folder.shared);
        EXPECT_EQ(modeOf(folder.path), 0700u);
        EXPECT_EQ(statOf(folder.path).st_uid, ::geteuid());
        EXPECT_EQ(oxplatform::privateRuntimeFolder().path, folder.path) << "the next copy's";
        EXPECT_TRUE(runFolders().isEmpty()) << "no folder of one run is left";

        // The lock and the server work there.
        QString error;
        auto lock = InstanceLock::acquire(folder, &error);
        ASSERT_TRUE(lock) << error.toStdString();
        EXPECT_EQ(lock->folder().path, folder.path);
        // The callbacks are placeholders, as no client connects. What counts is that the socket
        // can be created in the fallback folder.
        oxplatform::HandoffServer server(
            folder, [] { return oxplatform::WindowSearchAnswer{}; },
            [](quint32, const QByteArray&) { return 1; });
        EXPECT_TRUE(server.listen(&error)) << error.toStdString();
        EXPECT_TRUE(server.socketPath().startsWith(folder.path + "/"));

        // Nothing was put into or changed in what was planted.
        const struct stat after = statOf(userFolder());
        EXPECT_EQ(after.st_mode, planted.st_mode);
        EXPECT_EQ(after.st_uid, planted.st_uid);
        // Only a planted folder can be checked for new entries; for the other kinds the mode and
        // owner have to do.
        if (S_ISDIR(after.st_mode)) {
            EXPECT_TRUE(QDir(userFolder()).isEmpty());
        }
    }
}

// The user folder is unusable throughout, and every case also spoils the cache folder, which
// leaves only a folder for this run. Such a folder is marked as not shared and carries a reason,
// because other copies cannot find it.
TEST_F(RuntimeFolderTest, WithoutAPrivateCacheFolderTheRunGetsAFolderOfItsOwnAndRemovesIt) {
    ASSERT_TRUE(makeFolder(userFolder(), 0755));  // taken, as another user would take it
    const QString cacheTarget = base_.filePath("cache-target");
    std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"a cache folder others may write in", [&] { ASSERT_TRUE(makeFolder(cache_, 01777)); }},
        {"a cache folder that is a file",
         [&] {
             QFile file(cache_);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         }},
        {"the name taken in the cache folder by a link",
         [&] {
             ASSERT_TRUE(makeFolder(cache_, 0700));
             ASSERT_TRUE(makeFolder(cacheTarget, 0700));
             ASSERT_TRUE(QFile::link(cacheTarget, cacheFolder()));
         }},
    };
    if (::geteuid() == 0)
        cases.push_back({"a cache folder of another user", [&] {
                             ASSERT_TRUE(makeFolder(cache_, 0700));
                             ASSERT_EQ(::chown(QFile::encodeName(cache_).constData(), 65534, 65534),
                                       0);
                         }});
    for (const auto& [name, plant] : cases) {
        SCOPED_TRACE(name);
        // The plantings expect a free place: makeFolder and the link both fail on an existing
        // name. The link's target is cleared too, so it can be made anew.
        removePlanted(cache_);
        QDir(cacheTarget).removeRecursively();
        plant();

        const RuntimeFolder folder = oxplatform::privateRuntimeFolder();
        EXPECT_FALSE(folder.shared);
        EXPECT_FALSE(folder.reason.isEmpty());
        ASSERT_FALSE(folder.path.isEmpty());
        EXPECT_EQ(modeOf(folder.path), 0700u);
        EXPECT_EQ(statOf(folder.path).st_uid, ::geteuid());
        // The list must hold exactly this folder. That works in each round because the previous
        // one ended by checking that none was left.
        EXPECT_EQ(runFolders(), QStringList{QFileInfo(folder.path).fileName()});
        // The target exists only in the link case, where an entry in it would mean that something
        // was written through the link.
        if (QFileInfo(cacheTarget).isDir()) {
            EXPECT_TRUE(QDir(cacheTarget).isEmpty());
        }

        // What the run put there goes with the folder when it ends.
        {
            // The folder is removed while the lock and the server are still alive and their files
            // are in it. The checks after the block run once both are destroyed, so they also show
            // that neither brings the folder back.
            auto lock = InstanceLock::acquire(folder);
            ASSERT_TRUE(lock);
            oxplatform::HandoffServer server(
                folder, [] { return oxplatform::WindowSearchAnswer{}; },
                [](quint32, const QByteArray&) { return 1; });
            ASSERT_TRUE(server.listen());
            oxplatform::removeUnsharedRuntimeFolder(lock->folder());
        }
        EXPECT_FALSE(QFileInfo::exists(folder.path));
        EXPECT_TRUE(runFolders().isEmpty());
    }
}

// The counterpart of the test before: the same removal call must leave a shared folder alone,
// since another copy may be using the lock file in it.
TEST_F(RuntimeFolderTest, SharedFoldersStayForTheNextCopies) {
    const RuntimeFolder folder = oxplatform::privateRuntimeFolder();
    ASSERT_TRUE(folder.shared);
    auto lock = InstanceLock::acquire(folder);
    ASSERT_TRUE(lock);
    oxplatform::removeUnsharedRuntimeFolder(folder);
    EXPECT_TRUE(QFileInfo(folder.path + "/" + oxplatform::kInstanceLockName).isFile());
}

// Builds the folder description by hand as a shared one with no reason, so these tests do not
// depend on how a folder is chosen. The peers get the same path through lockArguments and so
// compete for the same lock file.
class InstanceLockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0700), 0);
        folder_ = {dir_.path(), true, {}};
    }
    QString lockPath() const { return dir_.filePath(oxplatform::kInstanceLockName); }
    QStringList lockArguments() const { return {"lock", "--folder", dir_.path()}; }

    QTemporaryDir dir_;
    RuntimeFolder folder_;
};

TEST_F(InstanceLockTest, LockFileIsPrivateAndReleaseLetsTheNextCopyIn) {
    const mode_t oldMask = ::umask(0);
    auto lock = InstanceLock::acquire(folder_);
    ::umask(oldMask);
    ASSERT_TRUE(lock);
    EXPECT_TRUE(lock->held());
    EXPECT_EQ(lock->folder().path, folder_.path);
    EXPECT_TRUE(lock->folder().shared);
    EXPECT_TRUE(S_ISREG(statOf(lockPath()).st_mode));
    EXPECT_EQ(modeOf(lockPath()), 0600u);

    // The second call checks that releasing twice does no harm. The peer must then get the lock at
    // once, and the "1" at the end of its line says that it is in the shared folder and not in a
    // fallback.
    lock->release();
    lock->release();
    EXPECT_FALSE(lock->held());
    PeerProcess next(lockArguments());
    EXPECT_TRUE(next.waitForLine("locked ").startsWith("locked " + dir_.path() + " 1"));
}

TEST_F(InstanceLockTest, SecondCopyWaitsUntilTheFirstReleases) {
    if (!QFile::exists("/proc/locks")) GTEST_SKIP() << "no /proc/locks to see the waiting copy";
    PeerProcess first(lockArguments());
    ASSERT_FALSE(first.waitForLine("locked").isEmpty());
    PeerProcess second(lockArguments());
    ASSERT_FALSE(second.waitForLine("waiting").isEmpty());
    // The peer prints "waiting" before it asks for the lock, so that line does not prove that it
    // is blocked. The kernel's list does, and it is polled for up to 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(waitsForLock(second.pid()), 20000);
    EXPECT_TRUE(second.linesStartingWith("locked").isEmpty());

    first.write("release\n");
    EXPECT_FALSE(second.waitForLine("locked").isEmpty());
    // The first peer prints "releasing" before it lets go, so that line must exist by the time the
    // second one holds the lock.
    EXPECT_FALSE(first.linesStartingWith("releasing").isEmpty());
}

TEST_F(InstanceLockTest, SecondCopyGetsTheLockWhenTheFirstDies) {
    if (!QFile::exists("/proc/locks")) GTEST_SKIP() << "no /proc/locks to see the waiting copy";
    PeerProcess first(lockArguments());
    ASSERT_FALSE(first.waitForLine("locked").isEmpty());
    PeerProcess second(lockArguments());
    QTRY_VERIFY_WITH_TIMEOUT(waitsForLock(second.pid()), 20000);

    // A killed process runs no clean-up code; the kernel drops its flock when its descriptors are
    // closed. A lock that depended on a removed file would stay taken here.
    first.killAndWait();
    EXPECT_FALSE(second.waitForLine("locked").isEmpty());
}

// Something that cannot serve as a lock file sits at the lock's name in a folder that is otherwise
// fine. The lock must then be taken in another folder, marked as not shared, with a reason given.
TEST_F(InstanceLockTest, UnusableLockFileIsReplacedByAFolderOfThisRun) {
    const QString outside = dir_.filePath("outside");
    struct Case {
        const char* name;
        std::function<void()> plant;
    };
    std::vector<Case> cases = {
        {"a link to another file",
         [&] {
             // The content and the mode 0644 are compared after the loop, to show that the lock
             // neither wrote through the link nor tightened the permissions of its target.
             QFile file(outside);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("untouched");
             file.close();
             ::chmod(QFile::encodeName(outside).constData(), 0644);
             ASSERT_TRUE(QFile::link(outside, lockPath()));
         }},
        {"a folder", [&] { ASSERT_TRUE(makeFolder(lockPath(), 0700)); }},
        {"a named pipe",
         [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(lockPath()).constData(), 0600), 0); }}};
    if (::geteuid() == 0)
        cases.push_back(
            {"another user's file", [&] {
                 QFile file(lockPath());
                 ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                 file.close();
                 ASSERT_EQ(::chown(QFile::encodeName(lockPath()).constData(), 65534, 65534), 0);
             }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(lockPath());
        QDir(lockPath()).removeRecursively();
        c.plant();
        QString error;
        // For the named pipe, returning at all is part of the check: opening a pipe for reading or
        // writing alone can wait for the other end without limit.
        auto lock = InstanceLock::acquire(folder_, &error);
        ASSERT_TRUE(lock) << error.toStdString();
        EXPECT_FALSE(lock->folder().shared);
        EXPECT_NE(lock->folder().path, folder_.path);
        EXPECT_FALSE(lock->folder().reason.isEmpty());
        EXPECT_TRUE(QFileInfo(lock->folder().path + "/" + oxplatform::kInstanceLockName).isFile());
        // The path is copied because the folder description goes away with the lock. The test then
        // deletes the folder itself, so that none is left behind.
        const QString fresh = lock->folder().path;
        lock.reset();
        QDir(fresh).removeRecursively();
    }
    QFile file(outside);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "untouched");
    EXPECT_EQ(modeOf(outside), 0644u);
}

}  // namespace
