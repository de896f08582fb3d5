// State the program keeps for its whole run and that several windows share: the files waiting
// to be opened and the start-up flags.
#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <array>
#include <mutex>
#include <optional>

#include "viewer/image_window.h"

namespace oxapp {

// File names waiting to be opened in image windows, oldest first. Empty optional once the frame
// closes (hand-offs arriving later are answered 0). Guarded by PendingLock.
extern std::optional<QStringList> PendingFiles;
extern std::mutex PendingLock;

extern bool PrintMode;           // "/P"
// "/M": the next image window opens maximised and clears it; the image windows keep the flag.
inline bool& MaximizeFirstImage = oxviewer::MaximizeFirstImage;
extern bool StartMaximized;      // false when files were named without "/F"
extern bool FirstPaint;          // the frame's first-paint steps have not run yet
extern bool BulkWindowOp;        // many image windows open or close at once
extern bool LoadingSlideShow;

// The application's title, which other copies look for; left empty in print mode, so that a
// printing copy is never taken for the running one.
extern QString ApplicationTitle;

// The windows that run over the frame and keep the keyboard focus while they exist: the image
// maintenance window, the open image dialog and the slide show builder, in that order.
extern QPointer<QWidget> ImageMaintenanceWindow;
extern QPointer<QWidget> OpenImageDialog;
extern QPointer<QWidget> SlideShowBuilder;

// True while PendingFiles holds names.
bool filesWaiting();

}  // namespace oxapp
