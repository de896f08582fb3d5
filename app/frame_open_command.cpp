// The frame's "&Open ..." command: the open image dialog, run modally over the frame.
#include <QMdiArea>

#include "app/frame_browse_windows.h"
#include "app/program.h"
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
    OpenDialogRun(TOXView& frame, Program& program)
        : run_(frame), frame_(frame), program_(program) {}
    ~OpenDialogRun() {
        frame_.OpenImageDialog = nullptr;
        program_.BulkWindowOp = false;
    }

  private:
    BrowseWindowRun run_;
    TOXView& frame_;
    Program& program_;
};

oxbrowse::TOpnFile::FrameLink openDialogLink(TOXView& frame, Program& program) {
    oxbrowse::TOpnFile::FrameLink link;
    link.panel = browseFrameLink(frame, program);
    link.openImageWindow = [&frame](const QString& path) { return frame.openImageWindow(path); };
    link.focusNewestWindow = [&frame] {
        if (!frame.LastWindow) return;
        frame.MdiArea()->setActiveSubWindow(frame.LastWindow);
        frame.LastWindow->setFocus();
    };
    link.refreshMenus = [&frame] { frame.RefreshMenus(); };
    link.setBulkWindowOp = [&program](bool raised) { program.BulkWindowOp = raised; };
    link.showWindowMenu = windowMenuShower(frame);
    link.enableOpenFile = openFileEnabler(frame);
    link.destroyed = [&frame] { frame.OpenImageDialog = nullptr; };
    return link;
}

}  // namespace

void TOXView::OpenFileClick() {
    const OpenDialogRun run(*this, program_);
    oxbrowse::TOpnFile dialog(openDialogLink(*this, program_), this);
    OpenImageDialog = &dialog;
    oxplatform::runModal(&dialog);
}

}  // namespace oxapp
