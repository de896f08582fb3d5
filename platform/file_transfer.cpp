#include "file_transfer.h"

#include "temporary_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace oxplatform {

namespace {

QString errnoText(int code) {
    return QString::fromLocal8Bit(strerror(code));
}

struct Outcome {
    int result = kCopyDone;
    QString reason;
    bool failed() const { return result != kCopyDone; }
};

Outcome failure(int result, int code) {
    return {result, errnoText(code)};
}

class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    void reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closing reports late write errors (a full disk on some file systems), so it is checked.
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

// The hidden copy being written: removed on every way out unless it was put in place.
class PendingCopy {
  public:
    explicit PendingCopy(QByteArray name) : name_(std::move(name)) {}
    ~PendingCopy() {
        if (!placed_) ::unlink(name_.constData());
    }
    PendingCopy(const PendingCopy&) = delete;
    PendingCopy& operator=(const PendingCopy&) = delete;
    const char* name() const { return name_.constData(); }
    void placed() { placed_ = true; }

  private:
    QByteArray name_;
    bool placed_ = false;
};

bool isReadOnly(const struct stat& info) {
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Another program's flock keeps the file from us; a file system without flock locks nothing.
bool heldByAnother(int fd, int operation) {
    return ::flock(fd, operation | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

const QString kInUse = QStringLiteral("it is in use by another program");

// A copy reads the source while others may read it too; a move needs it to itself.
Outcome openSource(const QString& source, bool move, Descriptor& from, struct stat& info) {
    // Not blocking, so that a named pipe given as the source cannot hang the caller.
    from.reset(::open(QFile::encodeName(source).constData(),
                      O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!from.valid()) return failure(kCopyNotStarted, errno);
    if (::fstat(from.get(), &info) != 0) return failure(kCopyNotStarted, errno);
    if (!S_ISREG(info.st_mode)) return {kCopyNotStarted, QStringLiteral("it is not a file")};
    if (heldByAnother(from.get(), move ? LOCK_EX : LOCK_SH)) return {kCopyNotStarted, kInUse};
    return {};
}

// What may stand at the destination's name: nothing, a link (which is replaced), or a file
// that is writable, not the source itself and not held by another program; `lock` then holds
// that file until it is replaced.
Outcome checkDestination(const QString& destination, const struct stat& source, Descriptor& lock) {
    const QByteArray name = QFile::encodeName(destination);
    struct stat existing {};
    if (::lstat(name.constData(), &existing) != 0)
        return errno == ENOENT ? Outcome{} : failure(kCopyNotStarted, errno);
    struct stat target {};
    if (S_ISLNK(existing.st_mode))
        return ::stat(name.constData(), &target) == 0 && sameFile(target, source)
                   ? Outcome{kCopyNotStarted, QStringLiteral("it is the same file")}
                   : Outcome{};
    if (S_ISDIR(existing.st_mode))
        return {kCopyNotStarted, QStringLiteral("a folder of that name is in the way")};
    if (!S_ISREG(existing.st_mode))
        return {kCopyNotStarted, QStringLiteral("something other than a file has that name")};
    if (sameFile(existing, source)) return {kCopyNotStarted, QStringLiteral("it is the same file")};
    if (isReadOnly(existing))
        return {kCopyNotStarted, QStringLiteral("the file it would replace is read-only")};
    lock.reset(::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK));
    if (lock.valid() && heldByAnother(lock.get(), LOCK_EX))
        return {kCopyNotStarted,
                QStringLiteral("the file it would replace is in use by another program")};
    return {};
}

ssize_t readBlock(int fd, char* buffer) {
    for (;;) {
        const ssize_t count = ::read(fd, buffer, static_cast<size_t>(kCopyBlockSize));
        if (count >= 0 || errno != EINTR) return count;
    }
}

Outcome copyBlocks(int from, int to, qint64 total, const CopyProgress& progress) {
    const std::unique_ptr<char[]> buffer(new (std::nothrow) char[kCopyBlockSize]());
    if (!buffer) return {kCopyNoMemory, QStringLiteral("there is not enough memory")};
    qint64 copied = 0;
    for (;;) {
        const ssize_t count = readBlock(from, buffer.get());
        if (count < 0) return failure(kCopyReadOrRemoveFailed, errno);
        if (count == 0) return {};
        if (!writeAll(to, buffer.get(), static_cast<size_t>(count)))
            return failure(kCopyShortWrite, errno);
        copied += count;
        if (progress && !progress(copied, total))
            return {kCopyCancelled, QStringLiteral("cancelled")};
    }
}

// The source's permission bits (not set-user-id and the like: the copy is the copier's own
// file) and modification time, then the data made durable. A file system that keeps no
// modes or times (a FAT stick) still gets the copy, as the attributes always were best effort.
Outcome completeCopy(Descriptor& to, const struct stat& source) {
    ::fchmod(to.get(), source.st_mode & 0777);
    const struct timespec times[2] = {{0, UTIME_OMIT}, source.st_mtim};
    ::futimens(to.get(), times);
    if (::fsync(to.get()) != 0 && errno != EINVAL) return failure(kCopyShortWrite, errno);
    if (!to.close()) return failure(kCopyShortWrite, errno);
    return {};
}

// As on the system the routine comes from, a read-only file is not removed.
Outcome removeSource(const QString& source, const struct stat& info) {
    if (isReadOnly(info))
        return {kCopyReadOrRemoveFailed,
                QStringLiteral("it is read-only, so it was copied but not removed")};
    if (::unlink(QFile::encodeName(source).constData()) != 0)
        return {kCopyReadOrRemoveFailed,
                QStringLiteral("it was copied but could not be removed: %1").arg(errnoText(errno))};
    return {};
}

Outcome copyOrMove(const QString& source, const QString& destination, bool move,
                   const CopyProgress& progress) {
    Descriptor from;
    struct stat sourceInfo {};
    if (Outcome o = openSource(source, move, from, sourceInfo); o.failed()) return o;
    Descriptor existing;
    if (Outcome o = checkDestination(destination, sourceInfo, existing); o.failed()) return o;

    QByteArray temporaryName;
    Descriptor to(createTemporaryBeside(destination, S_IRUSR | S_IWUSR, &temporaryName));
    if (!to.valid()) return failure(kCopyNotStarted, errno);
    PendingCopy pending(temporaryName);
    if (Outcome o = copyBlocks(from.get(), to.get(), sourceInfo.st_size, progress); o.failed())
        return o;
    if (Outcome o = completeCopy(to, sourceInfo); o.failed()) return o;
    if (::rename(pending.name(), QFile::encodeName(destination).constData()) != 0)
        return failure(kCopyNotStarted, errno);
    pending.placed();
    syncFolder(destination);
    return move ? removeSource(source, sourceInfo) : Outcome{};
}

}  // namespace

int CopyOrMoveFile(const QString& source, const QString& destination, bool move,
                   const CopyProgress& progress, QString* reason) {
    const Outcome outcome = copyOrMove(source, destination, move, progress);
    if (reason) *reason = outcome.reason;
    return outcome.result;
}

QString fileNameProblem(const QString& name) {
    if (name.isEmpty()) return QStringLiteral("Type a name for the file.");
    if (name == "." || name == "..")
        return QStringLiteral("\".\" and \"..\" name folders; they cannot be file names.");
    if (name.contains('/'))
        return QStringLiteral(
            "A file name cannot contain \"/\": type the name alone, without a folder.");
    if (name.contains(QChar(0)))
        return QStringLiteral("A file name cannot contain a zero character.");
    return {};
}

QString pathInSameFolder(const QString& path, const QString& name) {
    return path.left(path.lastIndexOf('/') + 1) + name;
}

namespace {

bool exists(const QByteArray& name, struct stat* info) {
    return ::lstat(name.constData(), info) == 0;
}

// Where the kernel cannot refuse to replace (some network file systems), the name is looked
// at first; a letter-case change on a file system that ignores case is the file itself.
int renameWithoutReplacing(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    const int refusal = errno;
    struct stat source {
    }, existing{};
    const bool taken = exists(to, &existing);
    const bool caseChange = taken && exists(from, &source) && sameFile(source, existing);
    const bool unsupported = refusal == EINVAL || refusal == ENOSYS;
    if (caseChange || (unsupported && !taken)) return ::rename(from.constData(), to.constData());
    errno = taken ? EEXIST : refusal;
    return -1;
}

}  // namespace

RenameResult renameFile(const QString& path, const QString& newName, QString* reason) {
    const QString problem = fileNameProblem(newName);
    if (!problem.isEmpty()) {
        if (reason) *reason = problem;
        return RenameResult::Failed;
    }
    const QString renamed = pathInSameFolder(path, newName);
    if (renamed == path) return RenameResult::Renamed;
    if (renameWithoutReplacing(QFile::encodeName(path), QFile::encodeName(renamed)) == 0)
        return RenameResult::Renamed;
    const bool taken = errno == EEXIST;
    if (reason)
        *reason = taken ? QStringLiteral("a file named \"%1\" already exists").arg(newName)
                        : errnoText(errno);
    return taken ? RenameResult::NameTaken : RenameResult::Failed;
}

namespace {

// The trash of the user's home, made as the desktop makes it when it is missing: without it,
// Qt 6.4 moves a file into a "files" folder under the working folder instead. Empty when it
// cannot be made.
QString homeTrash() {
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty() || !QDir().mkpath(dataHome)) return {};
    const QString trash = dataHome + "/Trash";
    ::mkdir(QFile::encodeName(trash).constData(), S_IRWXU);
    return QFileInfo(trash).isDir() ? trash : QString();
}

bool onOtherFileSystem(const struct stat& file, const QString& trash) {
    struct stat trashInfo {};
    return trash.isEmpty() || (::stat(QFile::encodeName(trash).constData(), &trashInfo) == 0 &&
                               trashInfo.st_dev != file.st_dev);
}

DeleteResult deleteFile(const QByteArray& name, QString* reason) {
    if (::unlink(name.constData()) == 0) return DeleteResult::Deleted;
    if (reason) *reason = errnoText(errno);
    return DeleteResult::Failed;
}

}  // namespace

DeleteResult moveToTrashOrDelete(const QString& path, QString* reason) {
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (!exists(name, &info)) {
        if (reason) *reason = errnoText(errno);
        return DeleteResult::Failed;
    }
    if (S_ISDIR(info.st_mode)) {
        if (reason) *reason = QStringLiteral("it is a folder, not a file");
        return DeleteResult::Failed;
    }
    const QString trash = homeTrash();
    QFile file(path);
    if (!trash.isEmpty() && file.moveToTrash()) return DeleteResult::Trashed;
    if (onOtherFileSystem(info, trash)) return deleteFile(name, reason);
    if (reason) *reason = file.errorString();
    return DeleteResult::Failed;
}

}  // namespace oxplatform
