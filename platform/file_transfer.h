// Copying, moving, renaming and deleting the user's files, one at a time, each reporting what
// happened through its result and, when asked, a reason in plain words. Nothing here asks the
// user anything or shows a window; all of it blocks on the disk and may run on any thread.
//
// Whatever fails, a file that was there before is left as it was: a copy is written beside its
// destination under a hidden name and put in place only when it is complete.
#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

namespace oxplatform {

// The results of CopyOrMoveFile.
enum CopyResult : int {
    kCopyDone = 0,  // copied, and when moving the source removed
    // Nothing was done: the source could not be opened or is held by another program; the
    // destination could not be made (no such folder, no permission) or may not be replaced (it
    // is read-only, a folder, held by another program, or the source itself by another name).
    kCopyNotStarted = 1,
    kCopyNoMemory = 8,
    // A read failed (nothing was made), or a move made its complete copy but could not remove
    // the source, which a read-only source never is (both files remain).
    kCopyReadOrRemoveFailed = -1,
    kCopyShortWrite = -29,  // the destination could not be written whole, as on a full disk
    kCopyCancelled = -2,    // the progress hook asked to stop; nothing was made
};

// The size of the blocks CopyOrMoveFile reads and writes.
inline constexpr qint64 kCopyBlockSize = 31744;

// Called on the copying thread after each block with the bytes copied so far and the source's
// size; answering false cancels the copy.
using CopyProgress = std::function<bool(qint64 copied, qint64 total)>;

// Copies the file `source` to the path `destination`, replacing a file of that name without a
// question, and with `move` removes the source afterwards. The copy gets the source's
// modification time (to the nanosecond) and its permission bits. Folders are neither checked
// nor made. While it copies, the source is locked (flock, not waiting) shared for a copy and
// exclusive for a move, so that a file another program holds locked is left alone. A
// destination that is a symbolic link is itself replaced; the file it points to is not touched.
// On failure `reason`, if given, says why ("No space left on device").
int CopyOrMoveFile(const QString& source, const QString& destination, bool move,
                   const CopyProgress& progress = {}, QString* reason = nullptr);

// Why `name` cannot be the new name of a file in its folder (it is empty, ".", "..", or holds
// a "/" or a zero character), or an empty text when it can.
QString fileNameProblem(const QString& name);

// The path of a file named `name` in the folder of `path` (all of `path` up to its last "/").
QString pathInSameFolder(const QString& path, const QString& name);

enum class RenameResult { Renamed, NameTaken, Failed };

// Gives the file `path` the name `newName` in its own folder, never replacing a file that
// already has that name (NameTaken; nothing changes). A new name that fileNameProblem refuses
// fails with that text as the reason; the file's own name renames nothing and succeeds.
RenameResult renameFile(const QString& path, const QString& newName, QString* reason = nullptr);

enum class DeleteResult { Trashed, Deleted, Failed };

// Moves the file `path` to the desktop's trash, from where the file manager can restore it. A
// file that no trash takes and that lies on another file system than the trash of the user's
// home (which then cannot take it either) is deleted instead, as is any file when the home has
// no trash and none can be made. A trash that refuses a file on its own file system leaves the
// file where it is (Failed), so that nothing is deleted for good by a passing fault.
DeleteResult moveToTrashOrDelete(const QString& path, QString* reason = nullptr);

}  // namespace oxplatform
