#include "instance_lock.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace oxplatform {

namespace {

// Opens the lock file of `folder`; answers -1 with `why` when it cannot be used.
int openLockFile(const QString& folder, QString* why) {
    const QString path = folder + QLatin1Char('/') + QLatin1String(kInstanceLockName);
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *why = QStringLiteral("%1 cannot be opened: %2")
                   .arg(path, QString::fromLocal8Bit(strerror(errno)));
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(fd);
        *why = QStringLiteral("%1 is not a file of our own").arg(path);
        return -1;
    }
    return fd;
}

bool lockExclusively(int fd) {
    while (::flock(fd, LOCK_EX) != 0)
        if (errno != EINTR) return false;
    return true;
}

}  // namespace

InstanceLock::InstanceLock(int fd, RuntimeFolder folder) : fd_(fd), folder_(std::move(folder)) {}

InstanceLock::~InstanceLock() {
    release();
}

std::unique_ptr<InstanceLock> InstanceLock::acquire(const RuntimeFolder& folder, QString* error) {
    RuntimeFolder used = folder;
    QString why;
    int fd = used.path.isEmpty() ? -1 : openLockFile(used.path, &why);
    if (fd < 0) {
        if (used.path.isEmpty()) why = folder.reason;
        used = unsharedRuntimeFolder(why);
        if (!used.path.isEmpty()) fd = openLockFile(used.path, &why);
    }
    if (fd < 0 || !lockExclusively(fd)) {
        if (fd >= 0) {
            why = QStringLiteral("the start-up lock cannot be taken: %1")
                      .arg(QString::fromLocal8Bit(strerror(errno)));
            ::close(fd);
        }
        if (error) *error = why.isEmpty() ? QStringLiteral("no private folder can be made") : why;
        return nullptr;
    }
    return std::unique_ptr<InstanceLock>(new InstanceLock(fd, std::move(used)));
}

void InstanceLock::release() {
    if (fd_ < 0) return;
    // Closing the only descriptor of the open file lets go of the lock.
    ::close(fd_);
    fd_ = -1;
}

}  // namespace oxplatform
