#include "atomic_write.h"

#include "temporary_file.h"

#include <QFile>
#include <QFileInfo>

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
    const int fd = createTemporaryBeside(target, 0666, &temporaryName);
    if (fd < 0) {
        if (error) *error = describeErrno(path, errno);
        return false;
    }
    bool written = writeAll(fd, contents.constData(), static_cast<size_t>(contents.size())) &&
                   ::fsync(fd) == 0;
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
