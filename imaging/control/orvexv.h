// TOrvexV, the image view control: the one widget through which every window shows an image.
// It binds one image buffer to one engine view on itself and turns a small set of properties
// into IM_ calls; the engine decodes, scales, dithers, scrolls and paints. The control never
// decodes or draws pixels itself and runs no timer: code that follows decoding reads BufStatus
// on its own timer.
//
// Realization: the control tells the engine about itself once, at the first of two moments:
// when its window is created (its first show, a native window id, or any property write that
// needs the view), or at the end of loading from a stored layout (Loaded(), called by the
// window that built the control from its layout after setting the stored properties between
// BeginLoading() and Loaded()).
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

namespace oxim {

enum TRotateType { sOrigin = 0, sRight = 1, sFlip = 2, sLeft = 3 };

enum TBufStates {
    sBUF_DEFINED = 0,
    sBUF_OPENED = 1,
    sBUF_DECODED = 2,
    sBUF_ERROR = 3,
    sNOT_DEFINED = 4,
    sBUF_DECODING = 5,
};
// A set of TBufStates, bit n for the member of ordinal n.
using TBufStatusType = unsigned;
constexpr TBufStatusType bufState(TBufStates s) {
    return 1u << s;
}

enum TIM_AlignV { IM_ALIGNV_CENTER = 0, IM_ALIGNV_TOP = 1, IM_ALIGNV_BOTTOM = 2 };
enum TIM_ALignH { IM_ALIGNH_CENTER = 0, IM_ALIGNH_LEFT = 1, IM_ALIGNH_RIGHT = 2 };

enum TViewAttributes {
    sSTRETCH_TO_FIT = 0,
    sSHRINK_TO_FIT = 1,
    sGROW_TO_FIT = 2,
    sGROW_TO_WIDTH = 3,
    sGROW_TO_HEIGHT = 4,
};

enum TAttributes {
    sVIEW_SCROLLBARS = 0,
    sVIEW_PROGRESSIVE = 1,
    sANTI_ALIAS = 2,
    sDITHER_FAST = 3,
    sDITHER_ENABLE = 4,
};
// A set of TAttributes stored as one byte, bit n for the member of ordinal n: 1 scroll bars,
// 2 progressive display, 4 anti-aliasing, 8 fast dithering, 16 dithering on.
using TAttributesSet = unsigned char;
constexpr TAttributesSet kAllAttributes = 31;

class TOrvexV : public QWidget {
    Q_OBJECT
  public:
    explicit TOrvexV(QWidget* parent = nullptr);
    ~TOrvexV() override;

    // Notification events (sender only), raised after the framework has handled the size
    // change, focus gain and focus loss.
    using TNotifyEvent = std::function<void(QObject* sender)>;
    TNotifyEvent OnResize, OnEnter, OnExit;
    // The windowed control's own input events, as windows bind them.
    std::function<void(QObject*sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                       int y)>
        OnMouseDown, OnMouseUp;
    std::function<void(QObject* sender, Qt::MouseButtons buttons, Qt::KeyboardModifiers shift,
                       int x, int y)>
        OnMouseMove;
    TNotifyEvent OnClick, OnDblClick;
    // Key handlers may change the key (0 swallows it) and the character.
    std::function<void(QObject*sender, int&key, Qt::KeyboardModifiers shift)> OnKeyDown, OnKeyUp;
    std::function<void(QObject* sender, QString& text)> OnkeyPress;
    std::function<void(QObject* sender, QDragEnterEvent* event)> OnDragOver;
    std::function<void(QObject* sender, QDropEvent* event)> OnDragDrop;
    // The wheel turned over the control without the view taking it (the view scrolls with a
    // plain turn): `delta` in eighths of a degree, 120 a notch, positive away from the user.
    std::function<void(QObject* sender, Qt::KeyboardModifiers shift, int delta)> OnMouseWheel;

    // Stored layouts: properties written between these two calls are "read from a stored form".
    void BeginLoading();
    void Loaded();
    bool Loading() const { return loading_; }

    int Buffer() const { return buffer_; }
    void setBuffer(int buffer);
    bool AutoBufID() const { return autoBufId_; }
    void setAutoBufID(bool on) { autoBufId_ = on; }
    bool AutoCloseBuf() const { return autoCloseBuf_; }
    void setAutoCloseBuf(bool on) { autoCloseBuf_ = on; }
    bool RealizePending() const { return realizePending_; }

    TIM_ALignH AlignH() const { return alignH_; }
    void setAlignH(TIM_ALignH align);
    TIM_AlignV AlignV() const { return alignV_; }
    void setAlignV(TIM_AlignV align);
    TAttributesSet Attributes() const { return attributes_; }
    void setAttributes(TAttributesSet attributes);
    TViewAttributes Scaling() const { return scaling_; }
    void setScaling(TViewAttributes scaling);
    int Scale() const { return scale_; }
    void setScale(int scale);
    TRotateType Rotate() const { return rotate_; }
    void setRotate(TRotateType rotate);
    bool MirrorH() const { return mirrorH_; }
    void setMirrorH(bool on);
    bool MirrorV() const { return mirrorV_; }
    void setMirrorV(bool on);
    int PageNo() const { return pageNo_; }
    void setPageNo(int page);

    QString Filename() const;
    void setFilename(const QString& name);

    // Read from the engine; writes are accepted and ignored so stored layouts load unchanged.
    TBufStatusType BufStatus() const;
    void setBufStatus(TBufStatusType) {}
    int Pages();
    void setPages(int) {}
    int Colors() const;
    void setColors(int) {}
    int SizeX() const;
    void setSizeX(int) {}
    int SizeY() const;
    void setSizeY(int) {}
    int RetCode() const;
    void setRetCode(int) {}
    int AspectX() const;
    void setAspectX(int value);
    int AspectY() const;
    void setAspectY(int value);

    // The control's window handle, 0 while it has no window; never creates one.
    int ViewId() const { return viewId_; }
    // The palette the view shows with (the palette query of an 8-bit display).
    int GetPalette();
    // Paints the control into another painter (a print, a picture of the form).
    void PaintTo(QPainter* painter);

    // Makes sure the window exists, creating it (and so realizing the control) if need be.
    void HandleNeeded();
    bool HandleAllocated() const { return viewId_ != 0; }

  protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    void CreateWnd();
    void ApplyViewOptions();
    QWidget* view();

    // Fields, in the control's order.
    int buffer_ = -1;
    bool autoBufId_ = true;
    bool realizePending_ = true;
    TIM_AlignV alignV_ = IM_ALIGNV_CENTER;
    TIM_ALignH alignH_ = IM_ALIGNH_CENTER;
    bool autoCloseBuf_ = true;
    TAttributesSet attributes_ = kAllAttributes;
    TViewAttributes scaling_ = sSHRINK_TO_FIT;
    QString pendingName_;
    int scale_ = 0;
    TRotateType rotate_ = sOrigin;
    bool mirrorH_ = false;
    bool mirrorV_ = false;
    int pageNo_ = 0;

    bool loading_ = false;
    int viewId_ = 0;
    bool pressed_ = false;
};

}  // namespace oxim

using oxim::TOrvexV;
