#include "temporary_file.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>

namespace oxplatform {

namespace {

// NAME_MAX less the dot, the random part and ".tmp", with room to spare.
constexpr qsizetype kLongestKeptName = 200;

QByteArray hiddenNameFor(const QFileInfo& target) {
    const QByteArray name = QFile::encodeName(target.fileName());
    const QByteArray kept = name.size() <= kLongestKeptName ? name : QByteArray("oxview");
    const QByteArray random =
        QByteArray::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, '0');
    return "." + kept + "." + random + ".tmp";
}

}  // namespace

int createTemporaryBeside(const QString& target, mode_t mode, QByteArray* temporaryName) {
    const QFileInfo info(target);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temporaryName = folder + "/" + hiddenNameFor(info);
        const int fd =
            ::open(temporaryName->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            // The lock tells the start-up clean-up that a writer still works on the file; where
            // the file system has no locks, the clean-up goes by the file's age alone.
            while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
            }
            return fd;
        }
        if (errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

void syncFolder(const QString& target) {
    const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace oxplatform
