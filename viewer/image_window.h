// TImageView, an image window: a child window of the main frame that shows one image file
// through its image view control OrvexV1, pans with the keys and by dragging, zooms with plus
// and minus, shows the hand cursor over images larger than itself, and takes its share in the
// frame's bookkeeping (window list, Window-menu entry, current window, menu states).
//
// The window frame is a QMdiSubWindow; the frame (TOXView) creates it, links it and tells it
// when it becomes or stops being the current window.
#pragma once

#include <QMdiSubWindow>
#include <QString>

class QMdiArea;

#include "viewer/image_status.h"

class QAction;
class QLabel;
class QLineEdit;

namespace oxim {
class TOrvexV;
}

namespace oxviewer {

// The view defaults new windows take (the settings Scaling, AlignH, AlignV and the attribute
// byte).
struct ViewDefaults {
    int scale = 0;
    int alignH = 0;
    int alignV = 0;
    unsigned char attributes = 31;
};

// What an image window needs of the main frame; the frame fills it in once.
struct FrameHooks {
    std::function<ViewDefaults()> viewDefaults;
    std::function<void(QObject* window)> created;    // FormCreate steps 1, 7, 9 (menus, count, list)
    std::function<void(QObject* window)> destroyed;  // FormDestroy steps 2, 4–8
    std::function<void(QObject* window)> activated;  // FormActivate
    std::function<void()> zoomIn;                    // the frame's ZoomIn10 command
    std::function<void()> zoomOut;                   // the frame's ZoomOut10 command
    std::function<void()> refreshMenus;              // RefreshMenus
    std::function<void()> formShow;                  // the frame's FormShow
    std::function<void()> endProgram;                // Alt+F4: the frame closes, writing the settings
    std::function<bool()> commonPalette;             // the frame's common palette item is checked
    std::function<QWidget*()> paletteWindow;         // the frame's window
    std::function<bool(const QObject* window)> isCurrent;
};
FrameHooks& frameHooks();


// The arrow-key step counter shared by every image window: 4 at program start, 1..1024.
extern int ArrowStepCounter;

// Set by "/M": the next image window created opens maximised and clears it.
extern bool MaximizeFirstImage;

class TImageView : public QMdiSubWindow {
    Q_OBJECT
public:
    // The window joins `area` (the frame's client area) before its creation steps run, so that
    // maximising at creation fills the area.
    explicit TImageView(QMdiArea* area = nullptr);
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
    void FormCreate();
    void FormDestroy();
    void OrvexV1KeyDown(int key, Qt::KeyboardModifiers shift);
    void OrvexV1KeyUp();
    void OrvexV1MouseDown(int x, int y);
    void OrvexV1MouseWheel(Qt::KeyboardModifiers shift, int delta);
    void OrvexV1MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y);
    bool destroyed_ = false;
    bool maximiseWhenShown_ = false;
    int wheelZoomTurn_ = 0;  // of a notch, not yet zoomed by
};

}  // namespace oxviewer
