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
// A file that is present but not writable is not replaced, as its read-only mark asks.
bool writeFileAtomically(const QString& path, const QByteArray& contents, QString* error = nullptr);

// Whether writeFileAtomically(path) can be expected to succeed: the folder of the file it would
// replace is writable and searchable, and that file, when present, is a writable file.
bool canWriteAtomically(const QString& path);

}  // namespace oxplatform
