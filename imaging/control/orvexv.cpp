#include "orvexv.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <atomic>

#include "im_api.h"

namespace oxim {

namespace {

// Window handles of the controls: unique, never 0.
int nextViewId() {
    static std::atomic<int> counter{0};
    return ++counter;
}

QByteArray utf8(const QString& text) {
    return text.toUtf8();
}

}  // namespace

TOrvexV::TOrvexV(QWidget* parent) : QWidget(parent) {
    IM_Init(0);
    resize(160, 120);
    setFocusPolicy(Qt::StrongFocus);
    // Windows hear of every move over the control, with or without a button down.
    setMouseTracking(true);
}

TOrvexV::~TOrvexV() {
    // The view goes with the window first; then the buffer, then our share of the library.
    IM_DeleteView(this);
    if (autoCloseBuf_) IM_DefineImage(buffer_, "");
    IM_DeInit();
}

void TOrvexV::BeginLoading() {
    loading_ = true;
}

void TOrvexV::Loaded() {
    loading_ = false;
    if (!realizePending_) return;
    realizePending_ = false;
    if (autoBufId_) buffer_ = IM_GetUniqueBuf();
    IM_DefineImageEx(buffer_, utf8(pendingName_).constData(), 0, pageNo_, 0);
    IM_SetViewBuffer(view(), buffer_);
    ApplyViewOptions();
}

void TOrvexV::CreateWnd() {
    if (realizePending_) {
        if (autoBufId_) buffer_ = IM_GetUniqueBuf();
        IM_DefineImageEx(buffer_, utf8(pendingName_).constData(), 0, pageNo_, 0);
        realizePending_ = false;
    }
    if (!viewId_) viewId_ = nextViewId();
    IM_DefineView(this, this, buffer_, 0x80000000u + 0x20000000u + 0x02000000u, 0, 0, 0, 0);
    ApplyViewOptions();
}

void TOrvexV::HandleNeeded() {
    if (!viewId_) CreateWnd();
}

QWidget* TOrvexV::view() {
    HandleNeeded();
    return this;
}

bool TOrvexV::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::Show:
            HandleNeeded();
            break;
        case QEvent::WinIdChange:
            // A native window was made for the control (again): define the view on it.
            if (viewId_)
                CreateWnd();
            else
                HandleNeeded();
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

void TOrvexV::ApplyViewOptions() {
    int sum = 0;
    if (attributes_ & (1 << sVIEW_SCROLLBARS)) sum += IM_VIEW_SCROLLBARS;
    if (attributes_ & (1 << sVIEW_PROGRESSIVE)) sum += IM_VIEW_PROGRESSIVE;
    if (attributes_ & (1 << sANTI_ALIAS)) sum += IM_VIEW_ANTI_ALIAS;
    if (attributes_ & (1 << sDITHER_FAST)) sum += IM_VIEW_FAST_DITHER;
    if (attributes_ & (1 << sDITHER_ENABLE)) sum += IM_VIEW_DITHER;
    switch (scaling_) {
        case sSTRETCH_TO_FIT:
            sum += IM_VIEW_STRETCH;
            break;
        case sSHRINK_TO_FIT:
            break;
        case sGROW_TO_FIT:
            sum += IM_VIEW_GROW;
            break;
        case sGROW_TO_WIDTH:
            IM_SetViewScale(view(), -3);
            break;
        case sGROW_TO_HEIGHT:
            IM_SetViewScale(view(), -4);
            break;
    }
    switch (alignV_) {
        case IM_ALIGNV_CENTER:
            break;
        case IM_ALIGNV_TOP:
            sum += IM_VIEW_TOP;
            break;
        case IM_ALIGNV_BOTTOM:
            sum += IM_VIEW_BOTTOM;
            break;
    }
    switch (alignH_) {
        case IM_ALIGNH_CENTER:
            break;
        case IM_ALIGNH_LEFT:
            sum += IM_VIEW_LEFT;
            break;
        case IM_ALIGNH_RIGHT:
            sum += IM_VIEW_RIGHT;
            break;
    }
    IM_SetViewOptions(view(), sum);
}

void TOrvexV::setBuffer(int buffer) {
    buffer_ = buffer;
    if (!realizePending_) IM_SetViewBuffer(view(), buffer_);
}

void TOrvexV::setAlignH(TIM_ALignH align) {
    alignH_ = align;
    ApplyViewOptions();
}

void TOrvexV::setAlignV(TIM_AlignV align) {
    alignV_ = align;
    ApplyViewOptions();
}

void TOrvexV::setAttributes(TAttributesSet attributes) {
    if (attributes == attributes_) return;
    attributes_ = attributes;
    ApplyViewOptions();
}

void TOrvexV::setScaling(TViewAttributes scaling) {
    if (scaling == scaling_) return;
    scaling_ = scaling;
    ApplyViewOptions();
}

void TOrvexV::setScale(int v) {
    if (v > 5000)
        v = 5000;
    else if (v < -4)
        v = 0;
    if (v == scale_) return;
    scale_ = v;
    switch (v) {
        case 0:
            scaling_ = sSHRINK_TO_FIT;
            break;
        case -1:
            scaling_ = sGROW_TO_FIT;
            break;
        case -2:
            scaling_ = sSTRETCH_TO_FIT;
            break;
        case -3:
            scaling_ = sGROW_TO_WIDTH;
            break;
        case -4:
            scaling_ = sGROW_TO_HEIGHT;
            break;
        default:
            break;
    }
    IM_SetViewScale(view(), v);
}

void TOrvexV::setRotate(TRotateType rotate) {
    rotate_ = rotate;
    IM_RotateView(view(), int(rotate), 0);
}

void TOrvexV::setMirrorH(bool on) {
    mirrorH_ = on;
    IM_MirrorView(view(), on ? 1 : 0);
}

void TOrvexV::setMirrorV(bool on) {
    mirrorV_ = on;
    IM_MirrorView(view(), on ? 65 : 64);
}

void TOrvexV::setPageNo(int page) {
    pageNo_ = page;
    if (loading_) return;
    const QString name = Filename();
    IM_DefineImageEx(buffer_, utf8(name).constData(), 0, pageNo_, 0);
}

QString TOrvexV::Filename() const {
    char small[256];
    const int length = IM_GetFilename(buffer_, small, sizeof small);
    if (length < int(sizeof small)) return QString::fromUtf8(small);
    // Longer names come back whole.
    QByteArray whole(length + 1, '\0');
    IM_GetFilename(buffer_, whole.data(), length + 1);
    return QString::fromUtf8(whole.constData(), length);
}

void TOrvexV::setFilename(const QString& name) {
    if (realizePending_) {
        pendingName_ = name;
        return;
    }
    IM_DefineImageEx(buffer_, utf8(name).constData(), 0, pageNo_, 0);
}

TBufStatusType TOrvexV::BufStatus() const {
    const int s = IM_BufStatus(buffer_);
    TBufStatusType out;
    if (!(s & IM_STATUS_DEFINED))
        out = bufState(sNOT_DEFINED);
    else if (!(s & IM_STATUS_OPENED))
        out = bufState(sBUF_DEFINED);
    else if (!(s & IM_STATUS_DECODED))
        out = bufState(sBUF_DEFINED) | bufState(sBUF_OPENED);
    else
        out = bufState(sBUF_DEFINED) | bufState(sBUF_OPENED) | bufState(sBUF_DECODED);
    if (s & IM_STATUS_ERROR) out |= bufState(sBUF_ERROR);
    return out;
}

int TOrvexV::Pages() {
    const int s = IM_BufStatus(buffer_);
    if (!(s & IM_STATUS_OPENED) && !(s & IM_STATUS_ERROR))
        IM_OpenEx(buffer_, utf8(Filename()).constData(), 0, pageNo_, 0);
    return IM_Pages(buffer_);
}

int TOrvexV::Colors() const {
    return IM_Colors(buffer_);
}
int TOrvexV::SizeX() const {
    return IM_SizeX(buffer_);
}
int TOrvexV::SizeY() const {
    return IM_SizeY(buffer_);
}
int TOrvexV::RetCode() const {
    return IM_RetCode(buffer_);
}
int TOrvexV::AspectX() const {
    return IM_AspectX(buffer_);
}
int TOrvexV::AspectY() const {
    return IM_AspectY(buffer_);
}
void TOrvexV::setAspectX(int value) {
    IM_SetAspect(buffer_, value, IM_AspectY(buffer_));
}
void TOrvexV::setAspectY(int value) {
    IM_SetAspect(buffer_, IM_AspectX(buffer_), value);
}

int TOrvexV::GetPalette() {
    return IM_GetPalette(view());
}

void TOrvexV::PaintTo(QPainter* painter) {
    IM_Paint(view(), painter, QRect(0, 0, 32767, 32767));
}

void TOrvexV::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (OnResize) OnResize(this);
}

void TOrvexV::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (OnEnter) OnEnter(this);
}

void TOrvexV::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    if (OnExit) OnExit(this);
}

void TOrvexV::mousePressEvent(QMouseEvent* event) {
    pressed_ = true;
    const QPoint at = event->position().toPoint();
    if (OnMouseDown) OnMouseDown(this, event->button(), event->modifiers(), at.x(), at.y());
    QWidget::mousePressEvent(event);
}

void TOrvexV::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (OnMouseUp) OnMouseUp(this, event->button(), event->modifiers(), at.x(), at.y());
    const bool click = pressed_ && rect().contains(at);
    pressed_ = false;
    if (click && OnClick) OnClick(this);
    QWidget::mouseReleaseEvent(event);
}

void TOrvexV::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (OnMouseMove) OnMouseMove(this, event->buttons(), event->modifiers(), at.x(), at.y());
    QWidget::mouseMoveEvent(event);
}

void TOrvexV::mouseDoubleClickEvent(QMouseEvent* event) {
    if (OnDblClick) OnDblClick(this);
    QWidget::mouseDoubleClickEvent(event);
}

void TOrvexV::keyPressEvent(QKeyEvent* event) {
    int key = event->key();
    if (OnKeyDown) OnKeyDown(this, key, event->modifiers());
    QString text = event->text();
    if (key != 0 && !text.isEmpty() && OnkeyPress) OnkeyPress(this, text);
    if (key == 0) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TOrvexV::keyReleaseEvent(QKeyEvent* event) {
    int key = event->key();
    if (OnKeyUp) OnKeyUp(this, key, event->modifiers());
    QWidget::keyReleaseEvent(event);
}

void TOrvexV::dragEnterEvent(QDragEnterEvent* event) {
    if (OnDragOver) OnDragOver(this, event);
}

void TOrvexV::dropEvent(QDropEvent* event) {
    if (OnDragDrop) OnDragDrop(this, event);
}

void TOrvexV::wheelEvent(QWheelEvent* event) {
    if (!OnMouseWheel) {
        event->ignore();
        return;
    }
    OnMouseWheel(this, event->modifiers(), event->angleDelta().y());
    event->accept();
}

}  // namespace oxim
