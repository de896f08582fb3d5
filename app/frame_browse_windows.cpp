/*
 * Supplies the callbacks through which a browse window reaches the frame and the settings, and
 * restores the frame when the window's run ends. The callbacks hold references, so the frame and
 * the program must outlive them. BrowseWindowRun uses the same menu callbacks in its destructor,
 * whatever the window last asked of them.
 */
#include "app/frame_browse_windows.h"

#include <QMenu>

#include "app/command_line.h"
#include "app/program.h"
#include "app/settings.h"
#include "app/titles.h"
#include "app/toxview.h"
#include "platform/screen_cursor.h"
#include "viewer/info_form.h"

namespace oxapp {

oxbrowse::BrowseFrameLink browseFrameLink(TOXView& frame, Program& program) {
    oxbrowse::BrowseFrameLink link;
    Settings& stored = program.settings;
    link.viewDefaults = [&stored] { return viewDefaults(stored); };
    // Read at each call, so a folder stored during the run is seen by the next call.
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

std::function<void(bool shown)> windowMenuShower(TOXView& frame) {
    return [&frame](bool shown) { frame.menu("Window")->menuAction()->setVisible(shown); };
}

std::function<void()> openFileEnabler(TOXView& frame) {
    return [&frame] { frame.item("OpenFile")->setEnabled(true); };
}

BrowseWindowRun::BrowseWindowRun(TOXView& frame)
    : frame_(frame), infoBoxShown_(frame.InfoBox && frame.InfoBox->isVisible()) {
    // The initialiser list has already noted the visibility; after this hide it could no longer be
    // read from the box.
    if (infoBoxShown_) frame_.InfoBox->hide();
}

BrowseWindowRun::~BrowseWindowRun() {
    oxplatform::setNormalCursor();
    windowMenuShower(frame_)(true);
    openFileEnabler(frame_)();
    // A window closed while minimized leaves the frame that it hid.
    if (frame_.isHidden()) frame_.show();
    if (infoBoxShown_ && frame_.InfoBox) frame_.InfoBox->show();
}

}  // namespace oxapp
