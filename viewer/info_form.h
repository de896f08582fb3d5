// The image info box: a small stay-on-top tool window that shows the texts of one image status
// tracker, the InfoTracker (info_tracking.h): the one of the image window under the mouse
// pointer. The main frame switches it on and off with its "&Image Info Box" menu item and keeps
// the box's position; the box reaches the frame only through the callbacks it is given.
//
// User-interface thread only; nothing here blocks.
#pragma once

#include <QPoint>
#include <QWidget>
#include <functional>

#include "viewer/info_tracking.h"

class QFrame;
class QGridLayout;
class QLabel;
class QStackedLayout;

namespace oxviewer {

class TInfoForm : public QWidget, public TrackerDisplay {
    Q_OBJECT
  public:
    // What the box needs of the main frame. Every member may be empty.
    struct FrameLink {
        // Applies the program's display style to the box; runs once, at creation, before the
        // box first shows a tracker.
        std::function<void(QWidget* box)> ApplyStyle;
        // The stored position (left, top) of the box's outer frame; read each time it shows.
        std::function<QPoint()> StoredPosition;
        // The box was hidden (or closed) at this position; the frame stores it.
        std::function<void(QPoint position)> PositionChanged;
        // The box became the active window: the frame's poll is to run.
        std::function<void()> StartPoll;
        // Makes the main frame the active window.
        std::function<void()> ActivateFrame;
        // The box is being destroyed: the frame unchecks its menu item and forgets the box.
        std::function<void()> Destroyed;
    };

    // Creates the one info box of `tracking`, which must outlive it, and shows it at the stored
    // position with the InfoTracker. It deletes itself after it has closed (its close button, or
    // close() from the frame).
    TInfoForm(InfoTracking& tracking, FrameLink link, QWidget* parent = nullptr);
    ~TInfoForm() override;

    // Shows `tracker`'s texts after polling it, and makes it the InfoTracker. With none, the
    // box collapses to its title bar but stays open.
    void ShowTracker(TImageStatus* tracker) override;

    // Called by the frame's poll: while the box is the active window, activation goes back to
    // the frame, so that the box never keeps the focus. Answers whether it did.
    bool HandActivationBack();

    void setVisible(bool visible) override;

    // The value labels, as the tracker fills them.
    QLabel* FileNm;
    QLabel* SizeLabel;
    QLabel* CreatedLabel;
    QLabel* DimLabel;
    QLabel* ColorLabel;
    QLabel* PageLbl;
    QLabel* Zoomlabel;
    QLabel* Status;
    QFrame* InfoPanel;
    QLabel* ErrorMessage;

  protected:
    bool event(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void createLabels();
    void fitToFonts();
    void collapse();
    void expand();
    void setClientHeight(int height);

    InfoTracking& tracking_;
    FrameLink link_;
    bool collapsed_ = false;
    QGridLayout* fileRows_ = nullptr;
    QGridLayout* panelRows_ = nullptr;
    QStackedLayout* details_ = nullptr;
    int clientWidth_ = 0;
};

}  // namespace oxviewer
