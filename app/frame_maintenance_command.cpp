// The frame's "Image &Maintainance ..." command: the image maintenance window, run modally over
// the frame. Its modality keeps the frame from input while it runs.
#include "app/frame_browse_windows.h"
#include "app/program.h"
#include "app/settings.h"
#include "app/toxview.h"
#include "maintenance/file_maint.h"
#include "platform/message_seam.h"

namespace oxapp {

namespace {

oxmaintenance::TFileMaint::FrameLink maintenanceLink(TOXView& frame, Program& program) {
    oxmaintenance::TFileMaint::FrameLink link;
    link.panel = browseFrameLink(frame, program);
    link.frameWindowState = [&frame] { return frame.windowState(); };
    link.setFrameWindowState = [&frame](Qt::WindowStates state) { frame.setWindowState(state); };
    link.showWindowMenu = windowMenuShower(frame);
    link.enableOpenFile = openFileEnabler(frame);
    // The four keys go to the settings file at once, not at the program's end.
    link.readVerifyOptions = [&program] { return readVerifyOptions(program.SettingsFile); };
    link.writeVerifyOptions = [&program](const VerifyOptions& options) {
        writeVerifyOptions(program.SettingsFile, options);
    };
    return link;
}

// Whatever ends the window's run, the frame comes back as it was (BrowseWindowRun) and forgets
// the window.
class MaintenanceRun {
  public:
    explicit MaintenanceRun(TOXView& frame) : run_(frame), frame_(frame) {}
    ~MaintenanceRun() { frame_.ImageMaintenanceWindow = nullptr; }

  private:
    BrowseWindowRun run_;
    TOXView& frame_;
};

}  // namespace

void TOXView::ImageMaintainance1Click() {
    const MaintenanceRun run(*this);
    oxmaintenance::TFileMaint window(maintenanceLink(*this, program_), this);
    ImageMaintenanceWindow = &window;
    oxplatform::runModal(&window);
}

}  // namespace oxapp
