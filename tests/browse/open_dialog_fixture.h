// The open image dialog run from the real frame's "&Open ..." command, offscreen, on real
// temporary folders.
#pragma once

#include "browse/open_image_dialog.h"
#include "browse_window_fixture.h"

namespace oxtest {

class OpenDialogTest : public BrowseWindowTest {
  protected:
    // Runs the dialog from "&Open ..." (BrowseWindowTest::runWindow).
    bool runDialog(const QString& startIn, const std::function<void(oxbrowse::TOpnFile&)>& drive) {
        return runWindow<oxbrowse::TOpnFile>("OpenFile", startIn, drive);
    }
};

}  // namespace oxtest
