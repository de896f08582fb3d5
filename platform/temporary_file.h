// The pieces shared by everything here that replaces a file whole: a new file beside the one it
// will replace, writes that finish or say why not, and a folder flush after the rename.
#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>
#include <cstddef>

namespace oxplatform {

// Creates a new, empty file in the folder of `target` under a hidden name that no one uses
// (".<name>.<random>.tmp", the name left out when it would make the whole too long), opened
// for writing only, close-on-exec, and locked (flock) while it stays open. `mode` goes to open(2),
// so the umask applies. Answers the descriptor, or -1 with errno set; `temporaryName` receives the
// path, encoded for the system.
int createTemporaryBeside(const QString& target, mode_t mode, QByteArray* temporaryName);

// Writes all `size` bytes, going on after interruptions and short writes. False with errno set
// when a write fails; a write that makes no progress counts as a full disk (ENOSPC).
bool writeAll(int fd, const char* data, size_t size);

// Makes a rename in the folder of `target` survive a crash. A folder that cannot be opened for
// this is not an error: the file's data are on the disk already.
void syncFolder(const QString& target);

}  // namespace oxplatform
