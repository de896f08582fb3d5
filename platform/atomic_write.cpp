/*
 * Swaps a file's whole contents by filling a temporary file beside it and renaming that over it,
 * and sweeps up temporaries that an interrupted write left. The write, the check before it and the
 * sweep all begin by resolving the path to the file really replaced, so they agree on folder and
 * name. The temporary sits in the target's own folder because a rename is atomic only within one
 * file system.
 */
#include "atomic_write.h"

#include "temporary_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace oxplatform {

namespace {

// Both places are filled by a single arg call, so a "%2" inside the path is left as it is.
QString describeErrno(const QString& path, int code) {
    return QStringLiteral("cannot write %1: %2").arg(path, QString::fromLocal8Bit(strerror(code)));
}

// The file that is really replaced: a link's target, so that a profile reached through a
// link keeps being reached through it.
QString replacedFile(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString target = info.canonicalFilePath();
        if (!target.isEmpty()) return target;
    }
    return info.absoluteFilePath();
}

// The names of the temporary files made for `target` (see createTemporaryBeside), the pattern
// that the clean-up recognises.
QRegularExpression temporaryPattern(const QString& target) {
    // For OXView.ini this matches .OXView.ini.0a1b2c3d.tmp; escaping keeps the dots of the name
    // literal.
    return QRegularExpression(QStringLiteral("\\A\\.%1\\.[0-9a-f]{8}\\.tmp\\z")
                                  .arg(QRegularExpression::escape(QFileInfo(target).fileName())));
}

// Removes one temporary file if it is stale: ours, a regular file, old enough, and no writer
// holds its lock.
bool removeIfStale(const QString& path, time_t olderThan) {
    const QByteArray name = QFile::encodeName(path);
    // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps a named pipe of a matching name
    // from holding up the open.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    bool stale = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
                 info.st_mtime <= olderThan;
    // EWOULDBLOCK means that a writer holds the lock; after another failure, as on a file system
    // without locks, the age alone decides.
    if (stale && ::flock(fd, LOCK_EX | LOCK_NB) != 0) stale = errno != EWOULDBLOCK;
    const bool removed = stale && ::unlink(name.constData()) == 0;
    ::close(fd);
    return removed;
}

}  // namespace

bool writeFileAtomically(const QString& path, const QByteArray& contents, QString* error) {
    const QString target = replacedFile(path);
    const QByteArray targetName = QFile::encodeName(target);
    struct stat old {};
    const bool replacing = ::stat(targetName.constData(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode)) {
        if (error)
            *error = S_ISDIR(old.st_mode)
                         ? describeErrno(path, EISDIR)
                         : QStringLiteral("cannot write %1: it is not a regular file").arg(path);
        return false;
    }
    // A rename needs rights on the folder alone, so without this test a read-only file would be
    // replaced.
    if (replacing && ::access(targetName.constData(), W_OK) != 0) {
        if (error) *error = describeErrno(path, errno);
        return false;
    }

    QByteArray temporaryName;
    const int fd = createTemporaryBeside(target, 0666, &temporaryName);
    if (fd < 0) {
        if (error) *error = describeErrno(path, errno);
        return false;
    }
    bool written = writeAll(fd, contents.constData(), static_cast<size_t>(contents.size())) &&
                   ::fsync(fd) == 0;
    // The mask drops the file type: mode 0100640 gives 0640. Doing this before the rename means
    // the new contents never appear under the target's name with other permissions.
    if (written && replacing) written = ::fchmod(fd, old.st_mode & 07777) == 0;
    int failure = written ? 0 : errno;
    // Closing can report a late write error; a step that failed earlier keeps its own errno.
    if (::close(fd) != 0 && written) {
        written = false;
        failure = errno;
    }
    if (written && ::rename(temporaryName.constData(), targetName.constData()) != 0) {
        written = false;
        failure = errno;
    }
    if (!written) {
        ::unlink(temporaryName.constData());
        if (error) *error = describeErrno(path, failure);
        return false;
    }
    syncFolder(target);
    return true;
}

bool canWriteAtomically(const QString& path) {
    const QFileInfo target(replacedFile(path));
    const QByteArray folder = QFile::encodeName(target.absolutePath());
    if (!QFileInfo(target.absolutePath()).isDir() || ::access(folder.constData(), W_OK | X_OK) != 0)
        return false;
    if (!target.exists()) return true;
    return target.isFile() && ::access(QFile::encodeName(target.filePath()).constData(), W_OK) == 0;
}

int removeStaleTemporaries(const QString& path, int minimumAge) {
    const QString target = replacedFile(path);
    const QRegularExpression pattern = temporaryPattern(target);
    const QDir folder = QFileInfo(target).absoluteDir();
    const time_t olderThan = ::time(nullptr) - minimumAge;
    int removed = 0;
    // The temporaries' names begin with a dot, so they are listed only with QDir::Hidden.
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (pattern.match(name).hasMatch() && removeIfStale(folder.filePath(name), olderThan))
            ++removed;
    return removed;
}

}  // namespace oxplatform
