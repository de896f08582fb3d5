#include "small_file.h"

#include <QFile>
#include <QLocale>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace oxplatform {

namespace {

SmallFile refused(QString reason) {
    return {SmallFile::Status::Refused, {}, std::move(reason)};
}

QString errnoText(int code) {
    return QString::fromLocal8Bit(strerror(code));
}

QString tooLarge(qint64 maxBytes) {
    return QStringLiteral("it is larger than %1")
        .arg(QLocale::c().formattedDataSize(maxBytes, 0, QLocale::DataSizeIecFormat));
}

// Why a file of this kind is not read, or an empty text for a regular file.
QString unreadableKind(const struct stat& info) {
    if (S_ISREG(info.st_mode)) return {};
    if (S_ISDIR(info.st_mode)) return errnoText(EISDIR);
    return QStringLiteral("it is not a regular file");
}

}  // namespace

SmallFile readSmallFile(const QString& path, qint64 maxBytes) {
    const QByteArray name = QFile::encodeName(path);
    // Looking before opening keeps a device from being opened at all; the check on the open
    // descriptor below catches a file swapped in between.
    struct stat before {};
    if (::stat(name.constData(), &before) != 0)
        return errno == ENOENT ? SmallFile{} : refused(errnoText(errno));
    if (const QString kind = unreadableKind(before); !kind.isEmpty()) return refused(kind);
    if (before.st_size > maxBytes) return refused(tooLarge(maxBytes));

    // O_NONBLOCK: a named pipe put in its place meanwhile must not wait for a writer.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? SmallFile{} : refused(errnoText(errno));
    struct stat opened {};
    QString why = ::fstat(fd, &opened) != 0 ? errnoText(errno) : unreadableKind(opened);

    QByteArray contents;
    // One byte more than allowed tells a file that has grown since from one that fits.
    const qint64 wanted = maxBytes + 1;
    char buffer[65536];
    while (why.isEmpty() && contents.size() < wanted) {
        const qint64 room = std::min<qint64>(sizeof buffer, wanted - contents.size());
        const ssize_t got = ::read(fd, buffer, static_cast<size_t>(room));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) why = errnoText(errno);
        if (got <= 0) break;
        contents.append(buffer, got);
    }
    ::close(fd);
    if (why.isEmpty() && contents.size() > maxBytes) why = tooLarge(maxBytes);
    if (!why.isEmpty()) return refused(why);
    return {SmallFile::Status::Read, std::move(contents), {}};
}

}  // namespace oxplatform
