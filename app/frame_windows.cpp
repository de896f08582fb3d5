// The main frame's image windows: opening waiting files, the window list, the Window-menu
// entries, the poll, and the File and Window commands on image windows.
#include <QAction>
#include <QMdiArea>
#include <QMenu>
#include <utility>

#include "app/program.h"
#include "app/settings.h"
#include "app/titles.h"
#include "app/toxview.h"
#include "app/window_menu.h"
#include "im_api.h"
#include "imaging/control/orvexv.h"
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
    auto* window = new TImageView(imageWindowLink(), viewDefaults(program_.settings),
                                  program_.style, mdiArea_);
    window->FilePath = path;
    window->OrvexV1->setFilename(path);  // which starts the decoding
    AddMenu(window);
    window->show();
    // The poll watches the new window's decoding.
    TestBufferTimer.start();
    return window;
}

void TOXView::openPendingFiles() {
    std::lock_guard lock(program_.PendingLock);
    if (program_.PrintMode || !program_.intro.IntroDone) return;
    std::optional<QStringList>& pending = program_.PendingFiles;
    while (pending && !pending->isEmpty() && OpenWindowCount < kMaxOpenWindows) {
        const QString path = pending->first();
        pending->removeFirst();
        openImageWindow(path);
        if (pending->isEmpty()) {
            raise();
            activateWindow();
        }
    }
}

TImageView::FrameLink TOXView::imageWindowLink() {
    TImageView::FrameLink link;
    link.created = [this](TImageView* w) { windowCreated(w); };
    link.destroyed = [this](TImageView* w) { windowDestroyed(w); };
    link.activated = [this](TImageView* w) { windowActivated(w); };
    link.isCurrent = [this](const TImageView* w) { return w == CurrentWindow; };
    link.zoomIn = [this] { item("ZoomIn10")->trigger(); };
    link.zoomOut = [this] { item("ZoomOut10")->trigger(); };
    link.refreshMenus = [this] { RefreshMenus(); };
    link.formShow = [this] { FormShow(); };
    link.endProgram = [this] { close(); };
    link.commonPaletteWindow = [this]() -> QWidget* {
        return item("OptimizeCommonPalette1")->isChecked() ? this : nullptr;
    };
    link.takeMaximizeFirstImage = [this] {
        return std::exchange(program_.MaximizeFirstImage, false);
    };
    link.HandCursor = HandCursor;
    link.ArrowStepCounter = &program_.ArrowStepCounter;
    link.Info = &program_.info;
    return link;
}

void TOXView::followWindowActivation() {
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        // The current image window changes only when another one becomes current; losing the
        // focus to a dialog or the info box keeps it.
        if (auto* w = qobject_cast<TImageView*>(sub); w && w != CurrentWindow) w->FormActivate();
    });
}

void TOXView::setWindowItemsEnabled(bool enabled) {
    for (const char* name :
         {"CloseFileMenuItem", "CloseAllMenuItem", "Delete1", "Print1", "PrintImage1"})
        item(name)->setEnabled(enabled);
}

void TOXView::windowCreated(TImageView* window) {
    for (const char* name : {"View1", "Zoom1", "Align1"})
        menu(name)->menuAction()->setVisible(true);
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
    --OpenWindowCount;
    if (window->PrevWindow)
        window->PrevWindow->NextWindow = window->NextWindow;
    else
        FirstWindow = window->NextWindow;
    if (window->NextWindow)
        window->NextWindow->PrevWindow = window->PrevWindow;
    else
        LastWindow = window->PrevWindow;
    if (CurrentWindow == window) CurrentWindow = nullptr;
    // The last window gone, the frame is as it was before the first one came.
    if (!FirstWindow) {
        setWindowItemsEnabled(false);
        setWindowTitle(ProgramTitle());
        for (const char* name : {"View1", "Zoom1", "Align1"})
            menu(name)->menuAction()->setVisible(false);
    }
    DeleteMenu(window);
    // A file that waited because 100 windows were open may open now.
    if (program_.filesWaiting()) TestBufferTimer.start();
}

void TOXView::windowActivated(TImageView* window) {
    if (CurrentWindow && CurrentWindow != window) {
        if (CurrentWindow->MenuEntry) CurrentWindow->MenuEntry->setChecked(false);
        CurrentWindow->FormDeactivate();
    }
    CurrentWindow = window;
    if (window->MenuEntry) window->MenuEntry->setChecked(true);
    if (!program_.BulkWindowOp) RefreshMenus();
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
    program_.BulkWindowOp = true;
    for (TImageView* w = FirstWindow; w;) {
        TImageView* next = w->NextWindow;
        w->close();
        w = next;
    }
    program_.BulkWindowOp = false;
}

void TOXView::DeleteClick() {
    if (!CurrentWindow) return;
    const QString path = CurrentWindow->OrvexV1->Filename();
    oxmaintenance::OptionsAnswer answer;
    {
        oxmaintenance::TOptionsForm dialog(program_.style, this);
        dialog.SetupOptions(QString(), QString(),
                            "Delete file:" + oxplatform::withPasswordMasked(path), false,
                            CurrentWindow->OrvexV1->Buffer());
        dialog.setWindowTitle("Delete File");
        answer = dialog.run();
    }
    if (answer != oxmaintenance::kOptionsYes) return;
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
    link.ApplyStyle = [this](QWidget* box) { oxprefs::ApplyDisplayStyle(box, program_.style); };
    Settings& stored = program_.settings;
    link.StoredPosition = [&stored] { return QPoint(stored.ImageInfoX, stored.ImageInfoY); };
    link.PositionChanged = [&stored](QPoint at) {
        stored.ImageInfoX = at.x();
        stored.ImageInfoY = at.y();
    };
    link.StartPoll = [this] { TestBufferTimer.start(); };
    link.ActivateFrame = [this] { activateWindow(); };
    link.Destroyed = [this] {
        if (QAction* a = item("ImageInfoBox1")) a->setChecked(false);
        InfoBox = nullptr;
    };
    InfoBox = new oxviewer::TInfoForm(program_.info, link, this);
}

void TOXView::pollWindow(TImageView* window, bool& unfinished) {
    oxviewer::TImageStatus& tracker = window->Tracker;
    if (oxviewer::PollStatus(tracker)) {
        if (InfoBox && program_.info.InfoTracker == &tracker) InfoBox->ShowTracker(&tracker);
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
    TestBufferTimer.stop();
    openPendingFiles();
    if (CurrentWindow && CurrentWindow->ZoomChanged) RefreshMenus();
    if (InfoBox) InfoBox->HandActivationBack();
    // The poll goes on while any window is still opening or decoding.
    bool unfinished = false;
    for (TImageView* w = FirstWindow; w; w = w->NextWindow) pollWindow(w, unfinished);
    if (unfinished) TestBufferTimer.start();
}

}  // namespace oxapp
