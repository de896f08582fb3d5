#include "atomic_write.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace oxplatform {

namespace {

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

// Creates a new file beside `target` with a name no one uses; the umask applies to its mode.
int createTemporaryBeside(const QString& target, QByteArray* temporaryName) {
    const QFileInfo info(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = QStringLiteral("%1/.%2.%3.tmp")
                                 .arg(info.absolutePath(), info.fileName())
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QChar('0'));
        *temporaryName = QFile::encodeName(name);
        const int fd =
            ::open(temporaryName->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool writeAll(int fd, const QByteArray& contents) {
    const char* data = contents.constData();
    qsizetype left = contents.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// Makes the rename itself survive a crash; a folder that cannot be opened for this is not an
// error, the data are already on the disk.
void syncFolder(const QString& target) {
    const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool writeFileAtomically(const QString& path, const QByteArray& contents, QString* error) {
    const QString target = replacedFile(path);
    const QByteArray targetName = QFile::encodeName(target);
    struct stat old {};
    const bool replacing = ::stat(targetName.constData(), &old) == 0;
    if (replacing && ::access(targetName.constData(), W_OK) != 0) {
        if (error) *error = describeErrno(path, errno);
        return false;
    }

    QByteArray temporaryName;
    const int fd = createTemporaryBeside(target, &temporaryName);
    if (fd < 0) {
        if (error) *error = describeErrno(path, errno);
        return false;
    }
    bool written = writeAll(fd, contents) && ::fsync(fd) == 0;
    if (written && replacing) written = ::fchmod(fd, old.st_mode & 07777) == 0;
    int failure = written ? 0 : errno;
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
    return !target.isDir() && ::access(QFile::encodeName(target.filePath()).constData(), W_OK) == 0;
}

}  // namespace oxplatform
