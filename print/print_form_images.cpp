// The images on the print layout's page: their windows with and without the sizing frame,
// selecting, dragging and moving by keys, the Adjust commands, tiling and removing.
#include <QAction>
#include <algorithm>

#include "control/orvexv.h"
#include "im_api.h"
#include "print/print_form.h"
#include "print/sizing_frame.h"

namespace oxprint {

using oxim::TOrvexV;

QList<TOrvexV*> TPrintForm::pageImages() const {
    QList<TOrvexV*> images;
    for (QObject* child : ActualPage->children())
        if (auto* control = qobject_cast<TOrvexV*>(child)) images.append(control);
    return images;
}

QRect TPrintForm::windowRect(const TOrvexV* control) const {
    const QRect image = control->geometry();
    if (control != SelectedImage) return image;
    return image.adjusted(-FrameX, -FrameY, FrameX, FrameY);
}

void TPrintForm::setWindowRect(TOrvexV* control, const QRect& rect) {
    if (control == SelectedImage)
        control->setGeometry(rect.adjusted(FrameX, FrameY, -FrameX, -FrameY));
    else
        control->setGeometry(rect);
}

void TPrintForm::ImageShapeEnter(TOrvexV* control) {
    DragFirstMove = true;
    if (control == SelectedImage) return;
    if (SelectedImage) ImageShapeExit();
    SelectedImage = control;
    control->raise();
    sizingFrame_->attach(control);
    setSelectionCommandsEnabled(true);
}

void TPrintForm::ImageShapeExit() {
    sizingFrame_->attach(nullptr);
    setSelectionCommandsEnabled(false);
    SelectedImage = nullptr;
}

void TPrintForm::ImageShapeMouseDown(TOrvexV* control, Qt::MouseButton button, int x, int y) {
    if (button != Qt::LeftButton) return;
    control->setFocus(Qt::MouseFocusReason);
    // Focus (and with it the selection) follows only in an active window; the press selects
    // all the same.
    if (control != SelectedImage) ImageShapeEnter(control);
    DragAnchor = control->mapTo(this, QPoint(x, y));
}

void TPrintForm::ImageShapeMouseMove(TOrvexV* control, Qt::MouseButtons buttons, int x, int y) {
    if (!(buttons & Qt::LeftButton) || control != SelectedImage) return;
    const QPoint mouse = control->mapTo(this, QPoint(x, y));
    if (DragFirstMove) {
        DragFirstMove = false;
        DragAnchor = mouse;
        return;
    }
    QPoint heldBack;
    const QRect moved =
        dragWithin(windowRect(control), mouse - DragAnchor, ActualPage->size(), &heldBack);
    setWindowRect(control, moved);
    // What the edge held back stays owed, so the image goes on under the same point of the mouse.
    DragAnchor = mouse + heldBack;
}

void TPrintForm::moveSelectedByKey(int key, Qt::KeyboardModifiers shift) {
    TOrvexV* control = SelectedImage;
    if (!control) return;
    const QPoint step(key == Qt::Key_Left    ? -1
                      : key == Qt::Key_Right ? 1
                                             : 0,
                      key == Qt::Key_Up     ? -1
                      : key == Qt::Key_Down ? 1
                                            : 0);
    const QRect window = windowRect(control);
    if (!(shift & Qt::ShiftModifier)) {
        setWindowRect(control, dragWithin(window, step, ActualPage->size(), nullptr));
        return;
    }
    // Shift sizes from the right and bottom edges, as far as the sheet and the smallest size let.
    const int roomRight = ActualPage->width() - (window.x() + window.width());
    const int roomBelow = ActualPage->height() - (window.y() + window.height());
    const int wider = std::min(step.x(), std::max(roomRight, 0));
    const int taller = std::min(step.y(), std::max(roomBelow, 0));
    control->resize(std::max(control->width() + wider, int(SizingFrame::kMinimumSide)),
                    std::max(control->height() + taller, int(SizingFrame::kMinimumSide)));
}

// --- The Adjust commands ---------------------------------------------------------------------

void TPrintForm::ReduceToImage(TOrvexV* control) {
    QRect drawn;
    if (IM_GetViewRect(control, &drawn) < 0) return;
    // The image's own rectangle is the control without its sizing frame, so the drawn rectangle
    // in its client coordinates is where the image goes, frame or no frame.
    control->setGeometry(control->x() + drawn.x(), control->y() + drawn.y(), drawn.width(),
                         drawn.height());
}

void TPrintForm::ReducetoFitClick() {
    if (SelectedImage) ReduceToImage(SelectedImage);
}

void TPrintForm::ReduceAllToFit1Click() {
    for (TOrvexV* control : pageImages()) ReduceToImage(control);
}

void TPrintForm::expandTo(const QRect& rect) {
    TOrvexV* control = SelectedImage;
    if (!control) return;
    ImageShapeExit();
    control->setGeometry(rect);
    ImageShapeEnter(control);
}

void TPrintForm::ExpandtoFullPage1Click() {
    expandTo(QRect(QPoint(0, 0), ActualPage->size()));
}

void TPrintForm::ExpandtoPrintableArea1Click() {
    expandTo(PageShape->geometry());
}

void TPrintForm::CenteronPage1Click() {
    TOrvexV* control = SelectedImage;
    if (!control) return;
    const QRect printable = PageShape->geometry();
    QRect window = windowRect(control);
    window.moveTo(printable.x() + (printable.width() - window.width()) / 2,
                  printable.y() + (printable.height() - window.height()) / 2);
    setWindowRect(control, window);
}

void TPrintForm::TileImages() {
    TOrvexV* selected = SelectedImage;
    if (selected) ImageShapeExit();
    const QList<TOrvexV*> images = pageImages();
    const QList<QRect> cells = tileCells(int(images.size()), PageShape->geometry(), landscape());
    for (int i = 0; i < images.size() && i < cells.size(); ++i) images[i]->setGeometry(cells[i]);
    if (selected) ImageShapeEnter(selected);
}

void TPrintForm::TileImages1Click() {
    TileImages();
}

void TPrintForm::Remove1Click() {
    if (!Remove1->isVisible() || !SelectedImage) return;
    TOrvexV* removed = SelectedImage;
    ImageShapeExit();
    delete removed;
    --ImageCount;
    const QList<TOrvexV*> images = pageImages();
    if (!images.isEmpty()) {
        images.first()->setFocus(Qt::OtherFocusReason);
        ImageShapeEnter(images.first());
    } else {
        setPrintEnabled(false);
    }
}

}  // namespace oxprint
