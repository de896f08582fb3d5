// The folder where copies of the program of one user meet: the start-up lock and the hand-off
// sockets live there. Only the user may enter it, so nothing in it can be planted by others.
#pragma once

#include <QString>

namespace oxplatform {

struct RuntimeFolder {
    QString path;
    // Other copies of this user use the same folder. False for a folder made for this run
    // alone, because the usual one failed its checks: this copy then neither finds nor is found
    // by others.
    bool shared = false;
    QString reason;  // when not shared: why the usual folder was not used
};

// XDG_RUNTIME_DIR when it is set, absolute, and a folder (not a link) owned by us with no
// permissions for group or others. Otherwise "oxview-<uid>" in the temporary folder, created
// with mode 0700 when absent and used only if it is a folder (not a link) owned by us with mode
// 0700. When another user has taken that name, "oxview-<uid>" in the user's cache folder
// (QStandardPaths::GenericCacheLocation, made when absent), checked the same way, if the cache
// folder is the user's and no one else may write in it: every copy of the user then still meets
// there. When that fails too, a fresh folder of our own for this run (shared is false); its path
// is empty only when not even that can be made. Never fails the start. Any thread.
RuntimeFolder privateRuntimeFolder();

// A new folder of mode 0700 in the temporary folder for this run alone; `reason` is kept in the
// answer. The path is empty when the temporary folder cannot hold it.
RuntimeFolder unsharedRuntimeFolder(const QString& reason);

// Removes a folder made for one run (shared is false) with what the run left in it, once the
// run no longer needs it; a shared folder is left for the next copies.
void removeUnsharedRuntimeFolder(const RuntimeFolder& folder);

}  // namespace oxplatform
