// The main frame's image windows: opening waiting files, the window list, the Window-menu
// entries, the poll, and the File and Window commands on image windows.
#include <QAction>
#include <QMdiArea>
#include <QMenu>

#include "app/program_state.h"
#include "app/settings.h"
#include "app/titles.h"
#include "app/toxview.h"
#include "app/window_menu.h"
#include "im_api.h"
#include "imaging/control/orvexv.h"
#include "intro/intro_flags.h"
#include "maintenance/options_form.h"
#include "platform/file_transfer.h"
#include "platform/masked_address.h"
#include "platform/message_seam.h"
#include "prefs/display_style.h"
#include "viewer/image_window.h"
#include "viewer/info_form.h"

namespace oxapp {

using oxviewer::TImageView;

namespace {
constexpr int kMaxOpenWindows = 100;
}

QList<TImageView*> TOXView::windows() const {
    QList<TImageView*> list;
    for (TImageView* w = FirstWindow; w; w = w->NextWindow) list.append(w);
    return list;
}

QList<TImageView*> TOXView::targets() const {
    if (item("ApplytoAll1")->isChecked()) return windows();
    if (CurrentWindow) return {CurrentWindow};
    return {};
}

TImageView* TOXView::openImageWindow(const QString& path) {
    auto* window = new TImageView(mdiArea_);                       // 1
    window->FilePath = path;                                       // 2
    window->OrvexV1->setFilename(path);
    AddMenu(window);                                               // 3
    window->show();
    TestBufferTimer.start();                                       // 4
    return window;
}

void TOXView::openPendingFiles() {
    std::lock_guard lock(PendingLock);
    if (PrintMode || !oxintro::IntroDone) return;
    while (PendingFiles && !PendingFiles->isEmpty() && OpenWindowCount < kMaxOpenWindows) {
        const QString path = PendingFiles->first();
        PendingFiles->removeFirst();
        openImageWindow(path);
        if (PendingFiles->isEmpty()) {
            raise();
            activateWindow();
        }
    }
}

void TOXView::bindWindowHooks() {
    oxviewer::FrameHooks& hooks = oxviewer::frameHooks();
    hooks.viewDefaults = [] {
        const Settings& s = settings();
        return oxviewer::ViewDefaults{s.Scaling, s.AlignH, s.AlignV, s.DefaultAttributes};
    };
    hooks.created = [this](QObject* w) { windowCreated(static_cast<TImageView*>(w)); };
    hooks.destroyed = [this](QObject* w) { windowDestroyed(static_cast<TImageView*>(w)); };
    hooks.activated = [this](QObject* w) { windowActivated(static_cast<TImageView*>(w)); };
    hooks.zoomIn = [this] { item("ZoomIn10")->trigger(); };
    hooks.zoomOut = [this] { item("ZoomOut10")->trigger(); };
    hooks.refreshMenus = [this] { RefreshMenus(); };
    hooks.formShow = [this] { FormShow(); };
    hooks.endProgram = [this] { close(); };
    hooks.commonPalette = [this] { return item("OptimizeCommonPalette1")->isChecked(); };
    hooks.paletteWindow = [this] { return static_cast<QWidget*>(this); };
    hooks.isCurrent = [this](const QObject* w) { return w == CurrentWindow; };
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        // The current image window changes only when another one becomes current; losing the
        // focus to a dialog or the info box keeps it.
        if (auto* w = qobject_cast<TImageView*>(sub); w && w != CurrentWindow) w->FormActivate();
    });
}

void TOXView::setWindowItemsEnabled(bool enabled) {
    for (const char* name : {"CloseFileMenuItem", "CloseAllMenuItem", "Delete1", "Print1", "PrintImage1"})
        item(name)->setEnabled(enabled);
}

void TOXView::windowCreated(TImageView* window) {
    for (const char* name : {"View1", "Zoom1", "Align1"}) menu(name)->menuAction()->setVisible(true);
    ++OpenWindowCount;
    if (!FirstWindow) {
        FirstWindow = LastWindow = window;
        setWindowItemsEnabled(true);
    } else {
        window->PrevWindow = LastWindow;
        LastWindow->NextWindow = window;
        LastWindow = window;
    }
}

void TOXView::windowDestroyed(TImageView* window) {
    --OpenWindowCount;                                                        // 2
    if (window->PrevWindow)                                                   // 4
        window->PrevWindow->NextWindow = window->NextWindow;
    else
        FirstWindow = window->NextWindow;
    if (window->NextWindow)
        window->NextWindow->PrevWindow = window->PrevWindow;
    else
        LastWindow = window->PrevWindow;
    if (CurrentWindow == window) CurrentWindow = nullptr;                     // 5
    if (!FirstWindow) {                                                       // 6
        setWindowItemsEnabled(false);
        setWindowTitle(ProgramTitle());
        for (const char* name : {"View1", "Zoom1", "Align1"})
            menu(name)->menuAction()->setVisible(false);
    }
    DeleteMenu(window);                                                       // 7
    if (filesWaiting()) TestBufferTimer.start();                              // 8
}

void TOXView::windowActivated(TImageView* window) {
    if (CurrentWindow && CurrentWindow != window) {
        if (CurrentWindow->MenuEntry) CurrentWindow->MenuEntry->setChecked(false);
        CurrentWindow->FormDeactivate();
    }
    CurrentWindow = window;
    if (window->MenuEntry) window->MenuEntry->setChecked(true);
    if (!BulkWindowOp) RefreshMenus();
}

void TOXView::AddMenu(TImageView* window) {
    window->MenuEntry = windowMenu_->append(oxplatform::withPasswordMasked(window->FilePath),
                                            window->OrvexV1->Buffer(), window == CurrentWindow);
}

void TOXView::DeleteMenu(TImageView* window) {
    const int tag = window->OrvexV1->Buffer();
    window->MenuEntry = nullptr;
    QAction* moved = windowMenu_->remove(tag);
    if (!moved) return;
    for (TImageView* w = FirstWindow; w; w = w->NextWindow)
        if (w->OrvexV1->Buffer() == moved->data().toInt()) w->MenuEntry = moved;
}

void TOXView::SelectWindowClick(int tag) {
    for (TImageView* w = FirstWindow; w; w = w->NextWindow)
        if (w->OrvexV1->Buffer() == tag) {
            mdiArea_->setActiveSubWindow(w);
            return;
        }
}

void TOXView::CloseFileClick() {
    if (CurrentWindow) CurrentWindow->close();
}

void TOXView::CloseAllClick() {
    BulkWindowOp = true;
    for (TImageView* w = FirstWindow; w;) {
        TImageView* next = w->NextWindow;
        w->close();
        w = next;
    }
    BulkWindowOp = false;
}

void TOXView::DeleteClick() {
    if (!CurrentWindow) return;
    const QString path = CurrentWindow->OrvexV1->Filename();                    // 1
    oxmaintenance::OptionsAnswer answer;
    {
        oxmaintenance::TOptionsForm dialog(this);                                // 2
        dialog.SetupOptions(QString(), QString(),
                            "Delete file:" + oxplatform::withPasswordMasked(path), false,
                            CurrentWindow->OrvexV1->Buffer());
        dialog.setWindowTitle("Delete File");
        answer = dialog.run();
    }
    if (answer != oxmaintenance::kOptionsYes) return;                            // 3
    // The file goes to the trash (or, where there is none, is deleted) before its window
    // closes, and only if that worked, so that a file that stays is reported and stays in view.
    QString reason;
    if (oxplatform::moveToTrashOrDelete(path, &reason) == oxplatform::DeleteResult::Failed) {
        oxplatform::showMessage(this, ProgramTitle(),
                                "Cannot delete the file \"" + oxplatform::withPasswordMasked(path) +
                                    "\": " + reason + ".",
                                oxplatform::MessageButtons::Ok, oxplatform::MessageIcon::Error);
        return;
    }
    delete CurrentWindow;
}

void TOXView::ImageInfoBox1Click() {
    if (!item("ImageInfoBox1")->isChecked()) {
        if (InfoBox) InfoBox->close();
        return;
    }
    if (InfoBox) return;
    oxviewer::TInfoForm::FrameLink link;
    link.ApplyStyle = [](QWidget* box) { oxprefs::ApplyDisplayStyle(box); };
    link.StoredPosition = [] { return QPoint(settings().ImageInfoX, settings().ImageInfoY); };
    link.PositionChanged = [](QPoint at) {
        settings().ImageInfoX = at.x();
        settings().ImageInfoY = at.y();
    };
    link.StartPoll = [this] { TestBufferTimer.start(); };
    link.ActivateFrame = [this] { activateWindow(); };
    link.Destroyed = [this] {
        if (QAction* a = item("ImageInfoBox1")) a->setChecked(false);
        InfoBox = nullptr;
    };
    InfoBox = new oxviewer::TInfoForm(link, this);
}

void TOXView::pollWindow(TImageView* window, bool& unfinished) {
    oxviewer::TImageStatus& tracker = window->Tracker;
    if (oxviewer::PollStatus(tracker)) {
        if (InfoBox && oxviewer::InfoTracker == &tracker) InfoBox->ShowTracker(&tracker);
        if (tracker.LastStatus >= 0 && (tracker.LastStatus & IM_STATUS_ERROR)) {
            window->setWindowTitle(oxplatform::withPasswordMasked(window->OrvexV1->Filename()));
            window->showError(tracker.ErrorText);
        } else if (tracker.LastStatus >= 0 && (tracker.LastStatus & IM_STATUS_DECODED)) {
            window->setWindowTitle(oxplatform::withPasswordMasked(window->FilePath));
        } else {
            window->setWindowTitle(tracker.StatusWord + " " +
                                   oxplatform::withPasswordMasked(window->FilePath));
        }
    }
    if (!tracker.Finished) unfinished = true;
}

void TOXView::TestBufferTimerTimer() {
    TestBufferTimer.stop();                                                    // 1
    openPendingFiles();                                                        // 2
    if (CurrentWindow && CurrentWindow->ZoomChanged) RefreshMenus();           // 3
    if (InfoBox) InfoBox->HandActivationBack();                                // 4
    bool unfinished = false;                                                   // 5
    for (TImageView* w = FirstWindow; w; w = w->NextWindow) pollWindow(w, unfinished);
    if (unfinished) TestBufferTimer.start();                                   // 6
}

}  // namespace oxapp
