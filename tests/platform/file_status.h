// What the file system says of a path, for tests that check modes and times.
#pragma once

#include <QFile>
#include <QString>

#include <sys/stat.h>

namespace oxtest {

// The path's own status (a link is not followed); all zero when there is nothing there.
inline struct stat statOf(const QString& path) {
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

// The permission bits, with set-user-id, set-group-id and sticky.
inline mode_t modeOf(const QString& path) {
    return statOf(path).st_mode & 07777;
}

}  // namespace oxtest
