#include "runtime_folder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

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

QString userFolderName() {
    return QStringLiteral("oxview-%1").arg(::geteuid());
}

// "oxview-<uid>" in `parent`; a folder we have just made gets mode 0700 whatever the umask, one
// that was there already is taken only as it is.
QString makeUserFolder(const QString& parent, QString* path) {
    *path = parent + QLatin1Char('/') + userFolderName();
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

// The user's cache folder, made when absent, if no one else can make or replace anything in
// it; answers why not otherwise. A link to it is followed: users move it to other disks so.
QString checkCacheFolder(const QString& cache) {
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        return QStringLiteral("there is no cache folder");
    QDir().mkpath(cache);
    struct stat info {};
    if (::stat(QFile::encodeName(cache).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return QStringLiteral("%1 is not a folder").arg(cache);
    if (info.st_uid != ::geteuid())
        return QStringLiteral("%1 belongs to user %2").arg(cache).arg(info.st_uid);
    if (info.st_mode & 022)
        return QStringLiteral("others may write in %1 (mode %2)")
            .arg(cache)
            .arg(info.st_mode & 07777, 4, 8, QChar('0'));
    return {};
}

// "oxview-<uid>" in the user's own cache folder, where only the user can have made it.
QString makeCacheUserFolder(QString* path) {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (const QString why = checkCacheFolder(cache); !why.isEmpty()) return why;
    return makeUserFolder(cache, path);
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

    // Anyone may make a folder in the temporary folder, and so may take this one's name first;
    // the cache folder is the user's own.
    QString path;
    const QString failure = makeUserFolder(temporaryFolder(), &path);
    if (failure.isEmpty()) return {path, true, {}};
    const QString cacheFailure = makeCacheUserFolder(&path);
    if (cacheFailure.isEmpty()) return {path, true, {}};
    return unsharedRuntimeFolder(failure + "; " + cacheFailure);
}

void removeUnsharedRuntimeFolder(const RuntimeFolder& folder) {
    if (folder.shared || folder.path.isEmpty()) return;
    QDir(folder.path).removeRecursively();
}

}  // namespace oxplatform
