// What the frame does for every browse window it runs (the open image dialog, the slide show
// builder): the link it hands the window (the view defaults and start-up folder of the
// settings, the path check, the program title, the frame hidden while the window is minimized),
// and the image info box kept out of the way while the window runs.
#pragma once

#include <QPointer>

#include "browse/browse_panel.h"

namespace oxviewer {
class TInfoForm;
}

namespace oxapp {

class Program;
class TOXView;

oxbrowse::BrowseFrameLink browseFrameLink(TOXView& frame, Program& program);

// Hides the image info box, if it is shown, for the object's life; it then shows again if it
// still exists.
class InfoBoxHidden {
  public:
    explicit InfoBoxHidden(TOXView& frame);
    ~InfoBoxHidden();
    InfoBoxHidden(const InfoBoxHidden&) = delete;
    InfoBoxHidden& operator=(const InfoBoxHidden&) = delete;

  private:
    QPointer<oxviewer::TInfoForm> box_;
};

}  // namespace oxapp
