// Replacing a whole file so that readers only ever see the old contents or the new ones.
#pragma once

#include <QByteArray>
#include <QString>

namespace oxplatform {

// Writes `contents` to a new file in the folder of `path`, flushes it to the disk, gives it the
// permissions of the file it replaces (or the usual ones for a new file, the umask applied) and
// renames it over `path`. When `path` is a symbolic link, the file it points to is replaced and
// the link stays. On failure (a full disk, an unwritable folder) the old file is left whole, the
// temporary file is removed and `error` says what went wrong in plain words, for example
// "cannot write /x/OXView.ini: No space left on device". Blocks on the disk; any thread.
// A file that is present but not writable is not replaced, as its read-only mark asks; nor is
// anything that is not a regular file (a named pipe, a device, a folder).
// The temporary file is named ".<name>.<8 hex digits>.tmp" and is locked (flock) while it is
// written, so that removeStaleTemporaries can tell a write in progress.
bool writeFileAtomically(const QString& path, const QByteArray& contents, QString* error = nullptr);

// Whether writeFileAtomically(path) can be expected to succeed: the folder of the file it would
// replace is writable and searchable, and that file, when present, is a writable regular file.
bool canWriteAtomically(const QString& path);

// Removes what writeFileAtomically(path) leaves behind when the process is killed between
// making its temporary file and renaming it: files of the writer's name pattern beside the file
// it would replace, of this user, last modified at least `minimumAge` seconds ago and not
// locked by a writer. A write of another copy in progress is therefore never disturbed. Answers
// how many were removed. Blocks on the disk; any thread.
int removeStaleTemporaries(const QString& path, int minimumAge = 600);

}  // namespace oxplatform
