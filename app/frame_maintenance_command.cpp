// The frame's "Image &Maintainance ..." command: the image maintenance window, run modally over
// the frame. Its modality keeps the frame from input while it runs.
#include "app/frame_browse_windows.h"
#include "app/program_state.h"
#include "app/settings.h"
#include "app/toxview.h"
#include "maintenance/file_maint.h"
#include "platform/message_seam.h"

namespace oxapp {

namespace {

oxmaintenance::TFileMaint::FrameLink maintenanceLink(TOXView& frame) {
    oxmaintenance::TFileMaint::FrameLink link;
    link.panel = browseFrameLink(frame);
    link.frameWindowState = [&frame] { return frame.windowState(); };
    link.setFrameWindowState = [&frame](Qt::WindowStates state) { frame.setWindowState(state); };
    link.showWindowMenu = windowMenuShower(frame);
    link.enableOpenFile = openFileEnabler(frame);
    link.readVerifyOptions = [] { return readVerifyOptions(); };
    link.writeVerifyOptions = [](const VerifyOptions& options) { writeVerifyOptions(options); };
    return link;
}

// Whatever ends the window's run, the frame comes back as it was (BrowseWindowRun) and forgets
// the window.
class MaintenanceRun {
  public:
    explicit MaintenanceRun(TOXView& frame) : run_(frame) {}
    ~MaintenanceRun() { ImageMaintenanceWindow = nullptr; }

  private:
    BrowseWindowRun run_;
};

}  // namespace

void TOXView::ImageMaintainance1Click() {
    const MaintenanceRun run(*this);
    oxmaintenance::TFileMaint window(maintenanceLink(*this), this);
    ImageMaintenanceWindow = &window;
    oxplatform::runModal(&window);
}

}  // namespace oxapp
