// The frame's "&Open ..." command: the open image dialog, run modally over the frame.
#include <QMdiArea>
#include <QMenu>

#include "app/frame_browse_link.h"
#include "app/program.h"
#include "app/toxview.h"
#include "browse/open_image_dialog.h"
#include "platform/message_seam.h"
#include "platform/screen_cursor.h"
#include "viewer/image_window.h"
#include "viewer/info_form.h"

namespace oxapp {

namespace {

// Whatever ends the dialog's run (its buttons, its close box, an error thrown out of it), the
// frame comes back as it was: no bulk operation, the normal cursor, its Window menu and "&Open
// ..." usable, the info box where it was, and no reference to a dialog that is gone.
class OpenDialogRun {
  public:
    OpenDialogRun(TOXView& frame, Program& program)
        : frame_(frame), program_(program), infoBox_(frame) {}
    ~OpenDialogRun() {
        frame_.OpenImageDialog = nullptr;
        program_.BulkWindowOp = false;
        oxplatform::setNormalCursor();
        frame_.menu("Window")->menuAction()->setVisible(true);
        frame_.item("OpenFile")->setEnabled(true);
    }

  private:
    TOXView& frame_;
    Program& program_;
    const InfoBoxHidden infoBox_;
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
    link.showWindowMenu = [&frame](bool shown) {
        frame.menu("Window")->menuAction()->setVisible(shown);
    };
    link.enableOpenFile = [&frame] { frame.item("OpenFile")->setEnabled(true); };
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
