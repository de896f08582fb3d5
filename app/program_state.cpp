#include "program_state.h"

namespace oxapp {

std::optional<QStringList> PendingFiles = QStringList();
std::mutex PendingLock;

bool PrintMode = false;
bool StartMaximized = true;
bool FirstPaint = true;
bool BulkWindowOp = false;
bool LoadingSlideShow = false;
QString ApplicationTitle;

QPointer<QWidget> ImageMaintenanceWindow;
QPointer<QWidget> OpenImageDialog;
QPointer<QWidget> SlideShowBuilder;

bool filesWaiting() {
    std::lock_guard lock(PendingLock);
    return PendingFiles && !PendingFiles->isEmpty();
}

}  // namespace oxapp
