// Program: the state of one run of the program, in the one object that main owns. It holds all
// that the program shares between its windows: the files waiting to be opened with their lock,
// the start-up, print and intro flags, what the image windows share (the arrow-key step counter,
// the tracker the info box shows), the settings with the file they live in, and the display
// style. The frame is handed it when it is made and hands each window what that window needs
// (its view defaults, the style, a small link back to the frame); no window reaches the Program
// itself. State of one window stays in that window; the frame's references to the windows it
// opens are the frame's. Tests make their own.
//
// User-interface thread only, but for PendingFiles, which PendingLock guards.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <mutex>
#include <optional>

#include "app/settings.h"
#include "intro/intro_flags.h"
#include "prefs/display_style.h"
#include "viewer/info_tracking.h"

namespace oxapp {

class TOXView;

class Program {
  public:
    Program() = default;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // File names waiting to be opened in image windows, oldest first. Empty optional once the
    // frame closes (hand-offs arriving later are answered 0). Guarded by PendingLock.
    std::optional<QStringList> PendingFiles = QStringList();
    std::mutex PendingLock;
    // True while PendingFiles holds names.
    bool filesWaiting();

    bool PrintMode = false;  // "/P"
    // "/M": the next image window opens maximised and clears it.
    bool MaximizeFirstImage = false;
    bool StartMaximized = true;  // false when files were named without "/F"
    bool FirstPaint = true;      // the frame's first-paint steps have not run yet
    bool BulkWindowOp = false;   // many image windows open or close at once
    // The arrow-key step counter that every image window shares, 1..1024.
    int ArrowStepCounter = 4;
    oxintro::IntroFlags intro;  // IntroFirstTick, IntroDone
    // The tracker the image info box shows (InfoTracker), and the box while it exists.
    oxviewer::InfoTracking info;

    // The application's title, which other copies look for; left empty in print mode, so that a
    // printing copy is never taken for the running one.
    QString ApplicationTitle;

    // The file the settings are read from and written to (chooseSettingsFile), and the
    // settings themselves, read once at start-up and written once at exit.
    QString SettingsFile;
    Settings settings;
    // The fonts and colours every window is styled with, kept in the settings file too.
    oxprefs::DisplayStyle style;

    // The main frame while it exists.
    QPointer<TOXView> OXView;
};

}  // namespace oxapp
