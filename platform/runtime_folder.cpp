#include "runtime_folder.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace oxplatform {

namespace {

QString temporaryFolder() {
    const QString temp = QDir::tempPath();
    return QDir::isAbsolutePath(temp) ? temp : QStringLiteral("/tmp");
}

QString errnoText(int code) {
    return QString::fromLocal8Bit(strerror(code));
}

// Opens the folder itself (never a link to one) and checks it on the open descriptor, so that
// what is checked is what is used. Answers an empty text when it is private, else why not.
QString checkPrivateFolder(const QString& path, bool exactly0700) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("%1 cannot be used as a private folder: %2")
            .arg(path, errno == ELOOP || errno == ENOTDIR ? QStringLiteral("not a folder")
                                                          : errnoText(errno));
    struct stat info {};
    const bool statted = ::fstat(fd, &info) == 0;
    ::close(fd);
    if (!statted) return QStringLiteral("%1 cannot be examined: %2").arg(path, errnoText(errno));
    if (info.st_uid != ::geteuid())
        return QStringLiteral("%1 belongs to user %2").arg(path).arg(info.st_uid);
    const mode_t mode = info.st_mode & 07777;
    const bool privateMode = exactly0700 ? mode == 0700 : (mode & 077) == 0;
    if (!privateMode)
        return QStringLiteral("%1 is not private (mode %2)").arg(path).arg(mode, 4, 8, QChar('0'));
    return {};
}

// "oxview-<uid>" in the temporary folder; a folder we have just made gets mode 0700 whatever
// the umask, one that was there already is taken only as it is.
QString makeUserFolder(QString* path) {
    *path = QStringLiteral("%1/oxview-%2").arg(temporaryFolder()).arg(::geteuid());
    const QByteArray name = QFile::encodeName(*path);
    if (::mkdir(name.constData(), 0700) == 0) {
        const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            ::fchmod(fd, 0700);
            ::close(fd);
        }
    } else if (errno != EEXIST) {
        return QStringLiteral("%1 cannot be made: %2").arg(*path, errnoText(errno));
    }
    return checkPrivateFolder(*path, true);
}

}  // namespace

RuntimeFolder unsharedRuntimeFolder(const QString& reason) {
    QByteArray pattern = QFile::encodeName(
        QStringLiteral("%1/oxview-%2-XXXXXX").arg(temporaryFolder()).arg(::geteuid()));
    if (!::mkdtemp(pattern.data())) return {QString(), false, reason};
    return {QFile::decodeName(pattern), false, reason};
}

RuntimeFolder privateRuntimeFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) &&
        checkPrivateFolder(runtime, false).isEmpty())
        return {QDir::cleanPath(runtime), true, {}};

    QString path;
    const QString failure = makeUserFolder(&path);
    if (failure.isEmpty()) return {path, true, {}};
    return unsharedRuntimeFolder(failure);
}

}  // namespace oxplatform
