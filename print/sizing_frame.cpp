/*
 * Surrounds one image widget with a raised border and turns drags on that border into a new
 * geometry for the image. A drag never sizes the frame itself: it sets the image's geometry, the
 * image's move or resize event reaches the event filter, and the filter lays the frame around the
 * image again. A press records the grabbed edges, the grab point and the image's rectangle; later
 * moves work from that record until the release clears the edges. Image and frame must share a
 * parent, as their geometries are used in the same coordinates.
 */
#include "sizing_frame.h"

#include <qdrawutil.h>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace oxprint {

namespace {

Qt::CursorShape cursorFor(Qt::Edges edges) {
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        // Left with top, or neither of them (right with bottom), lies on the falling diagonal; a
        // mixed pair lies on the rising one.
        const bool falling = (edges & Qt::LeftEdge) == bool(edges & Qt::TopEdge);
        return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    if (horizontal) return Qt::SizeHorCursor;
    if (vertical) return Qt::SizeVerCursor;
    return Qt::ArrowCursor;
}

// One edge moved by `by`, held between `low` and `high`; an edge already past its bound may
// stay where it is, rather than jump to it.
int movedEdge(int edge, int by, int low, int high) {
    // Widening the range to take in `edge` also keeps its lower end from passing its upper one,
    // which std::clamp requires. With low 4, high 92 and edge 2, a move by -5 stays at 2.
    return std::clamp(edge + by, std::min(low, edge), std::max(high, edge));
}

}  // namespace

SizingFrame::SizingFrame(QSize thickness, QWidget* parent)
    : QWidget(parent), thickness_(thickness) {
    setObjectName("SizingFrame");
    setAccessibleName("Sizing frame");
    // Without tracking, moves arrive only while a button is down, and the cursor could not change
    // on hovering.
    setMouseTracking(true);
    hide();
}

void SizingFrame::attach(QWidget* image) {
    if (image_) image_->removeEventFilter(this);
    image_ = image;
    grabbed_ = {};
    if (!image_) {
        hide();
        return;
    }
    image_->installEventFilter(this);
    follow();
    show();
}

void SizingFrame::follow() {
    if (!image_) return;
    // A 100 by 50 image at (10, 10) with a thickness of 4 by 4 gives a frame of 108 by 58 at (6,
    // 6).
    setGeometry(image_->geometry().adjusted(-thickness_.width(), -thickness_.height(),
                                            thickness_.width(), thickness_.height()));
    stackUnder(image_);
}

bool SizingFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == image_) {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::ZOrderChange:
                follow();
                break;
            case QEvent::Hide:
                hide();
                break;
            case QEvent::Show:
                show();
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SizingFrame::paintEvent(QPaintEvent*) {
    // A raised border in the button face, as a window's own sizing frame looks; the image
    // covers the middle.
    QPainter painter(this);
    qDrawWinPanel(&painter, rect(), palette(), false, &palette().brush(QPalette::Button));
}

Qt::Edges SizingFrame::edgesAt(const QPoint& point) const {
    const int x = point.x(), y = point.y(), w = width(), h = height();
    const int tx = thickness_.width(), ty = thickness_.height();
    // Corners reach a little along the sides, so that they can be hit.
    const int reachX = 3 * tx, reachY = 3 * ty;
    // With thickness 4 the corner reach is 12: the point (2, 10) grabs left and top, (2, 30) on a
    // tall frame only left, and a point inside the border nothing.
    const bool left = x < tx, right = x >= w - tx, top = y < ty, bottom = y >= h - ty;
    Qt::Edges edges;
    if (left || right) {
        edges |= left ? Qt::LeftEdge : Qt::RightEdge;
        if (y < reachY)
            edges |= Qt::TopEdge;
        else if (y >= h - reachY)
            edges |= Qt::BottomEdge;
    }
    if (top || bottom) {
        edges |= top ? Qt::TopEdge : Qt::BottomEdge;
        if (x < reachX)
            edges |= Qt::LeftEdge;
        else if (x >= w - reachX)
            edges |= Qt::RightEdge;
    }
    return edges;
}

void SizingFrame::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !image_) return;
    grabbed_ = edgesAt(event->position().toPoint());
    // Kept in the parent's coordinates because the frame itself moves under the mouse during a
    // drag.
    grabPoint_ = mapToParent(event->position().toPoint());
    grabbedImage_ = image_->geometry();
    image_->setFocus(Qt::MouseFocusReason);
}

QRect SizingFrame::resized(const QRect& image, const QPoint& by) const {
    const QSize bounds = parentWidget()->size();
    const int tx = thickness_.width(), ty = thickness_.height();
    int left = image.left(), top = image.top();
    // One past the last pixel, unlike QRect::right(), so that right - left is the width. With left
    // 10 and right 110, dragging the left edge by 200 stops at 102, a width of 8.
    int right = image.x() + image.width(), bottom = image.y() + image.height();
    if (grabbed_ & Qt::LeftEdge) left = movedEdge(left, by.x(), tx, right - kMinimumSide);
    if (grabbed_ & Qt::RightEdge)
        right = movedEdge(right, by.x(), left + kMinimumSide, bounds.width() - tx);
    if (grabbed_ & Qt::TopEdge) top = movedEdge(top, by.y(), ty, bottom - kMinimumSide);
    if (grabbed_ & Qt::BottomEdge)
        bottom = movedEdge(bottom, by.y(), top + kMinimumSide, bounds.height() - ty);
    return QRect(left, top, right - left, bottom - top);
}

void SizingFrame::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (!grabbed_ || !(event->buttons() & Qt::LeftButton) || !image_) {
        setCursor(cursorFor(edgesAt(at)));
        return;
    }
    // The offset is counted from the press, not from the last move, so a drag held at a bound
    // picks up no drift and returns exactly.
    image_->setGeometry(resized(grabbedImage_, mapToParent(at) - grabPoint_));
}

void SizingFrame::mouseReleaseEvent(QMouseEvent*) {
    grabbed_ = {};
}

}  // namespace oxprint
