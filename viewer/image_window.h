// TImageView, an image window: a child window of the main frame that shows one image file
// through its image view control OrvexV1, pans with the keys and by dragging, zooms with plus
// and minus, shows the hand cursor over images larger than itself, and takes its share in the
// frame's bookkeeping (window list, Window-menu entry, current window, menu states).
//
// The window frame is a QMdiSubWindow; the frame (TOXView) creates it with a link to itself and
// the user's view defaults, links it into its list and tells it when it becomes or stops being
// the current window. The window reaches the frame only through that link.
#pragma once

#include <QCursor>
#include <QMdiSubWindow>
#include <QString>
#include <functional>

#include "viewer/image_status.h"
#include "viewer/view_defaults.h"

class QAction;
class QMdiArea;
class QLabel;
class QLineEdit;

namespace oxim {
class TOrvexV;
}

namespace oxprefs {
struct DisplayStyle;
}

namespace oxviewer {

class InfoTracking;

class TImageView : public QMdiSubWindow {
    Q_OBJECT
  public:
    // What an image window needs of the main frame; the frame fills in every member.
    struct FrameLink {
        // The frame's share of FormCreate: its View, Zoom and Align menus shown, its window
        // count and its window list.
        std::function<void(TImageView* window)> created;
        // The frame's share of FormDestroy: the count, the list, the current window, its
        // menus and caption, and the poll for files still waiting.
        std::function<void(TImageView* window)> destroyed;
        std::function<void(TImageView* window)> activated;  // FormActivate
        std::function<bool(const TImageView* window)> isCurrent;
        std::function<void()> zoomIn;        // the frame's ZoomIn10 command
        std::function<void()> zoomOut;       // the frame's ZoomOut10 command
        std::function<void()> refreshMenus;  // RefreshMenus
        std::function<void()> formShow;      // the frame's FormShow
        std::function<void()> endProgram;    // Alt+F4: the frame closes, writing the settings
        // The frame's window while its common palette item is checked; none otherwise.
        std::function<QWidget*()> commonPaletteWindow;
        // "/M": answers whether this window is the first one since and so opens maximised,
        // and clears the flag.
        std::function<bool()> takeMaximizeFirstImage;
        // The hand shown over an image larger than the window.
        QCursor HandCursor;
        // What every image window shares, kept by the program: the arrow-key step counter
        // (4 at program start, 1..1024) and the tracker the info box shows.
        int* ArrowStepCounter = nullptr;
        InfoTracking* Info = nullptr;
    };

    // Runs FormCreate: the window is styled with `style`, takes `defaults` and tells the frame
    // through `link`. It joins `area` (the frame's client area) before its creation steps run,
    // so that maximising at creation fills the area.
    TImageView(FrameLink link, const ViewDefaults& defaults, const oxprefs::DisplayStyle& style,
               QMdiArea* area = nullptr);
    ~TImageView() override;

    // The size Cascade gives the window: room for its picture, whatever its size was before.
    QSize sizeHint() const override;

    // Fields other windows read and write.
    QString FilePath;
    TImageView* PrevWindow = nullptr;
    TImageView* NextWindow = nullptr;
    int Rotation = 0;
    bool ZoomChanged = false;
    bool DoubleHeightOn = false;
    QAction* MenuEntry = nullptr;
    TImageStatus Tracker;
    int DownX = 0, DownY = 0, ViewX = 0, ViewY = 0;

    oxim::TOrvexV* OrvexV1 = nullptr;
    QLabel* ErrorMessage = nullptr;
    QLineEdit* Edit1 = nullptr;

    // The frame's activation of this window (FormActivate) and of another (FormDeactivate).
    void FormActivate();
    void FormDeactivate();
    // The hand-cursor check (OrvexV1Resize), also run by RefreshMenus.
    void OrvexV1Resize();
    // Shows the error label with `text` in place of the image, or the image again.
    void showError(const QString& text);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void FormCreate(const ViewDefaults& defaults, const oxprefs::DisplayStyle& style);
    void FormDestroy();
    void OrvexV1KeyDown(int key, Qt::KeyboardModifiers shift);
    void OrvexV1KeyUp();
    void OrvexV1MouseDown(int x, int y);
    void OrvexV1MouseWheel(Qt::KeyboardModifiers shift, int delta);
    void OrvexV1MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y);
    FrameLink link_;
    bool destroyed_ = false;
    bool maximiseWhenShown_ = false;
    int wheelZoomTurn_ = 0;  // of a notch, not yet zoomed by
};

}  // namespace oxviewer
