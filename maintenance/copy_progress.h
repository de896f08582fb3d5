// One copy or move of a file (CopyOrMoveFile) run on a worker thread, so that the window that
// asked for it goes on painting. A copy that is not done after a while shows its progress in a
// dialog whose Cancel stops it; a stopped copy leaves nothing behind. UI thread only.
#pragma once

#include <QString>

class QWidget;

namespace oxmaintenance {

struct CopyRequest {
    QString source;
    QString destination;
    bool move = false;
    QString caption;  // the progress dialog's caption and text
    QString text;
};

struct CopyOutcome {
    int result = 0;  // CopyOrMoveFile's, kCopyCancelled when the copy was stopped
    QString reason;  // why it failed, when it did
    // The user pressed Cancel (or closed the dialog). The copy may still have been complete by
    // then; the result tells.
    bool cancelled = false;
};

// How long a copy runs before its progress shows, in milliseconds.
inline constexpr int kProgressDelay = 1000;

// Copies as `request` asks and answers when the worker is done. Until the progress dialog
// shows (after `delayMs`), the user's input waits, as for any short operation, under the busy
// cursor; then the dialog, modal over `parent`, takes it. The dialog runs through the message
// seam's modal run.
CopyOutcome copyShowingProgress(const CopyRequest& request, QWidget* parent,
                                int delayMs = kProgressDelay);

}  // namespace oxmaintenance
