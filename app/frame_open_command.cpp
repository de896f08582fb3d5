// The frame's "&Open ..." command: the open image dialog, run modally over the frame.
#include <QMdiArea>
#include <QMenu>

#include "app/command_line.h"
#include "app/program.h"
#include "app/settings.h"
#include "app/titles.h"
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
        : frame_(frame),
          program_(program),
          infoBoxShown_(frame.InfoBox && frame.InfoBox->isVisible()) {
        if (infoBoxShown_) frame_.InfoBox->hide();
    }
    ~OpenDialogRun() {
        frame_.OpenImageDialog = nullptr;
        program_.BulkWindowOp = false;
        oxplatform::setNormalCursor();
        frame_.menu("Window")->menuAction()->setVisible(true);
        frame_.item("OpenFile")->setEnabled(true);
        if (infoBoxShown_ && frame_.InfoBox) frame_.InfoBox->show();
    }

  private:
    TOXView& frame_;
    Program& program_;
    bool infoBoxShown_;
};

oxbrowse::TOpnFile::FrameLink openDialogLink(TOXView& frame, Program& program) {
    oxbrowse::TOpnFile::FrameLink link;
    Settings& stored = program.settings;
    link.panel.viewDefaults = [&stored] { return viewDefaults(stored); };
    link.panel.startupDirectory = [&stored] { return stored.StartupDirectory; };
    link.panel.storeStartupDirectory = [&stored](const QString& folder) {
        stored.StartupDirectory = folder;
    };
    link.panel.style = program.style;
    link.panel.checkPath = [](const QString& path) { return CheckPath(path); };
    link.panel.programTitle = [] { return ProgramTitle(); };
    link.panel.showFrame = [&frame](bool shown) {
        if (!shown)
            frame.hide();
        else if (frame.isHidden())
            frame.show();
    };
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
