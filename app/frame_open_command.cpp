// The frame's "&Open ..." command: the open image dialog, run modally over the frame.
#include <QMdiArea>

#include "app/frame_browse_windows.h"
#include "app/program_state.h"
#include "app/toxview.h"
#include "browse/open_image_dialog.h"
#include "platform/message_seam.h"
#include "viewer/image_window.h"

namespace oxapp {

namespace {

// Whatever ends the dialog's run, the frame comes back as it was (BrowseWindowRun), with no bulk
// operation and no reference to a dialog that is gone.
class OpenDialogRun {
public:
    explicit OpenDialogRun(TOXView& frame) : run_(frame) {}
    ~OpenDialogRun() {
        OpenImageDialog = nullptr;
        BulkWindowOp = false;
    }

private:
    BrowseWindowRun run_;
};

oxbrowse::TOpnFile::FrameLink openDialogLink(TOXView& frame) {
    oxbrowse::TOpnFile::FrameLink link;
    link.panel = browseFrameLink(frame);
    link.openImageWindow = [&frame](const QString& path) { return frame.openImageWindow(path); };
    link.focusNewestWindow = [&frame] {
        if (!frame.LastWindow) return;
        frame.MdiArea()->setActiveSubWindow(frame.LastWindow);
        frame.LastWindow->setFocus();
    };
    link.refreshMenus = [&frame] { frame.RefreshMenus(); };
    link.setBulkWindowOp = [](bool raised) { BulkWindowOp = raised; };
    link.showWindowMenu = windowMenuShower(frame);
    link.enableOpenFile = openFileEnabler(frame);
    link.destroyed = [] { OpenImageDialog = nullptr; };
    return link;
}

}  // namespace

void TOXView::OpenFileClick() {
    const OpenDialogRun run(*this);
    oxbrowse::TOpnFile dialog(openDialogLink(*this), this);
    OpenImageDialog = &dialog;
    oxplatform::runModal(&dialog);
}

}  // namespace oxapp
