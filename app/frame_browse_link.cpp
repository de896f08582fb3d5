/*
 * Fills a browse window's link with callbacks into the frame and the settings, and hides the info
 * box for the life of an object. The callbacks hold references, so the frame and the program must
 * outlive the link.
 */
#include "app/frame_browse_link.h"

#include "app/command_line.h"
#include "app/program.h"
#include "app/settings.h"
#include "app/titles.h"
#include "app/toxview.h"
#include "viewer/info_form.h"

namespace oxapp {

oxbrowse::BrowseFrameLink browseFrameLink(TOXView& frame, Program& program) {
    oxbrowse::BrowseFrameLink link;
    Settings& stored = program.settings;
    link.viewDefaults = [&stored] { return viewDefaults(stored); };
    link.startupDirectory = [&stored] { return stored.StartupDirectory; };
    link.storeStartupDirectory = [&stored](const QString& folder) {
        stored.StartupDirectory = folder;
    };
    link.style = program.style;
    link.checkPath = [](const QString& path) { return CheckPath(path); };
    link.programTitle = [] { return ProgramTitle(); };
    link.showFrame = [&frame](bool shown) {
        if (!shown)
            frame.hide();
        else if (frame.isHidden())
            frame.show();
    };
    return link;
}

InfoBoxHidden::InfoBoxHidden(TOXView& frame) {
    // box_ stays null if the info box was not showing, so the destructor does not bring up a box
    // that was hidden before.
    if (frame.InfoBox && frame.InfoBox->isVisible()) box_ = frame.InfoBox;
    if (box_) box_->hide();
}

InfoBoxHidden::~InfoBoxHidden() {
    if (box_) box_->show();
}

}  // namespace oxapp
