// What the frame's commands that run a browse window (the open image dialog, the image
// maintenance window) share: the link that hands such a window the settings and the frame's
// help, and the frame set back as it was after the window's run, however it ends.
#pragma once

#include "browse/browse_panel.h"

namespace oxapp {

class Program;
class TOXView;

// The program's side of a browse window: the view defaults, StartupDirectory, CheckPath, the
// program title, the display style, and the frame hidden while the window is minimized.
oxbrowse::BrowseFrameLink browseFrameLink(TOXView& frame, Program& program);
// The frame's Window menu shown or hidden, and its "&Open ..." enabled, as a browse window asks.
std::function<void(bool shown)> windowMenuShower(TOXView& frame);
std::function<void()> openFileEnabler(TOXView& frame);

// Hides the image info box, if it shows, for as long as it lives; when it goes (the window's
// run has ended, or an error thrown out of it), the normal cursor, the frame's Window menu and
// "&Open ..." usable, the frame shown if the window left it hidden, and the info box shown
// again.
class BrowseWindowRun {
  public:
    explicit BrowseWindowRun(TOXView& frame);
    ~BrowseWindowRun();
    BrowseWindowRun(const BrowseWindowRun&) = delete;
    BrowseWindowRun& operator=(const BrowseWindowRun&) = delete;

  private:
    TOXView& frame_;
    bool infoBoxShown_;
};

}  // namespace oxapp
