// TIntroForm, the intro splash: the product image on a raised panel, shown once at start-up
// while the frame waits, then gone three seconds later. When files wait to be opened it ends
// without ever being shown: at once when they wait as its run begins, else about a
// millisecond after its first tick.
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "intro/intro_flags.h"

class QEventLoop;
class QFrame;
class QTimer;

namespace oxim {
class TOrvexV;
}

namespace oxprefs {
struct DisplayStyle;
}

namespace oxintro {

class TIntroForm : public QWidget {
    Q_OBJECT
  public:
    // `flags` are the program's intro flags, which must outlive the intro. `paletteWindow` is
    // the frame: the intro's view follows its palette (not owned; nullptr gives the view its
    // own). The intro is styled with `style`. `filesWaiting` is asked as the run begins and,
    // unless files waited then, at the first tick. `enableFrame` runs at the second tick, before
    // the intro closes: the frame enables itself, its TestBufferTimer and Preferences1. The
    // intro is a window of its own, never a child of the frame, so that disabling the frame
    // never disables the intro.
    TIntroForm(IntroFlags& flags, QWidget* paletteWindow, const oxprefs::DisplayStyle& style,
               std::function<bool()> filesWaiting, std::function<void()> enableFrame);
    ~TIntroForm() override;

    // The modal run the frame uses in place of runModal: returns once the second tick has
    // closed the intro (at once if it already has, or if files wait as it begins), with
    // IntroDone set. It runs a local event loop, so it works although the window may never be
    // shown; the intro shows itself at the first tick only when no files wait,
    // application-modal. Every other top-level window that is visible and enabled is disabled
    // for the run, shown or not, and enabled again after it.
    void run();

    QFrame* Panel1;
    oxim::TOrvexV* OrvexV1;
    QTimer* Timer1;

  protected:
    // Refused while Timer1 runs: the user cannot close the intro (a window manager turns
    // Alt+F4 into this request; Escape means nothing to the intro).
    void closeEvent(QCloseEvent* event) override;

  private:
    void FormCreate(QWidget* paletteWindow, const oxprefs::DisplayStyle& style);
    void Timer1Timer();
    void firstTick();
    void secondTick();
    void disableOtherWindows();
    void enableOtherWindows();

    IntroFlags& flags_;
    std::function<bool()> filesWaiting_;
    std::function<void()> enableFrame_;
    QEventLoop* runLoop_ = nullptr;
    QList<QPointer<QWidget>> disabledWindows_;
};

}  // namespace oxintro
