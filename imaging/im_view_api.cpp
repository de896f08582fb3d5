// The IM_ view functions over the views of imaging/view.
#include <QPainter>
#include <QRect>
#include <QWidget>

#include "im_api.h"
#include "view/display_depth.h"
#include "view/image_view.h"
#include "view/palette_groups.h"

using oxim::ImageView;

namespace {

// Runs `action` on the view of `widget`; answers -1 when the widget has no view.
template <typename Action>
int withView(QWidget* widget, Action action) {
    // The action runs before this returns, so 0 says only that a view was found; what the action
    // did with its values, such as clamping them, is not reported.
    ImageView* view = ImageView::find(widget);
    if (!view) return -1;
    action(*view);
    return 0;
}

}  // namespace

// The unnamed parameters are ignored. Calling this again for the same window keeps the existing
// view and gives it the new owner and buffer; -1 comes back only for a null window.
int IM_DefineView(QWidget* window, QWidget* owner, int buffer, unsigned, int, int, int, int) {
    return ImageView::define(window, owner, buffer) ? 0 : -1;
}

// The view's destructor takes it out of the table that find() reads, so a second call answers -1.
// The widget itself stays.
int IM_DeleteView(QWidget* window) {
    ImageView* view = ImageView::find(window);
    if (!view) return -1;
    delete view;
    return 0;
}

int IM_SetViewBuffer(QWidget* view, int buffer) {
    return withView(view, [&](ImageView& v) { v.setBuffer(buffer); });
}

int IM_SetViewOptions(QWidget* view, int flags) {
    return withView(view, [&](ImageView& v) { v.setOptions(static_cast<unsigned>(flags)); });
}

int IM_SetViewScale(QWidget* view, int scale) {
    return withView(view, [&](ImageView& v) { v.setScaleMode(scale); });
}

int IM_RotateView(QWidget* view, int quarterTurns, int) {
    return withView(view, [&](ImageView& v) { v.setRotation(quarterTurns); });
}

int IM_MirrorView(QWidget* view, int axisAndState) {
    return withView(view, [&](ImageView& v) {
        // Bit 64 picks the vertical axis and bit 1 the state: 65 turns vertical mirroring on, 64
        // turns it off, 1 turns horizontal mirroring on and 0 turns it off.
        v.setMirror((axisAndState & 64) != 0, (axisAndState & 1) != 0);
    });
}

int IM_SetViewPos(QWidget* view, int x, int y) {
    return withView(view, [&](ImageView& v) { v.setScrollPosition({x, y}); });
}

int IM_GetViewPosX(QWidget* view) {
    const ImageView* v = ImageView::find(view);
    // A missing view gives 0, which callers cannot tell from a view at its leftmost position.
    return v ? v->scrollPosition().x : 0;
}

int IM_GetViewPosY(QWidget* view) {
    const ImageView* v = ImageView::find(view);
    return v ? v->scrollPosition().y : 0;
}

int IM_GetLogWidth(QWidget* view) {
    const ImageView* v = ImageView::find(view);
    return v ? v->layout().shown.width : 0;
}

int IM_GetLogHeight(QWidget* view) {
    const ImageView* v = ImageView::find(view);
    return v ? v->layout().shown.height : 0;
}

int IM_GetViewRect(QWidget* view, QRect* drawn) {
    const ImageView* v = ImageView::find(view);
    if (!v || !drawn) return -1;
    *drawn = v->drawnRect();
    // Before the header is known the rectangle is empty: it is still written to `drawn`, but the
    // answer is -1.
    return drawn->isEmpty() ? -1 : 0;
}

int IM_Paint(QWidget* view, QPainter* dc, const QRect& area) {
    if (!dc) return -1;
    return withView(view, [&](ImageView& v) { v.paint(*dc, area); });
}

int IM_GetPalette(QWidget* view) {
    ImageView* v = ImageView::find(view);
    return v ? oxim::PaletteGroups::instance().handle(v->palette()) : 0;
}

int IM_GetPaletteColors(int palette, unsigned* colours, int size) {
    const auto found = oxim::PaletteGroups::instance().byHandle(palette);
    if (!found) return 0;
    const auto& list = found->colours();
    // Null `colours` copies nothing, which lets a caller ask for the count first. The result is
    // the full number of colours, not the number copied: with size 16 and a palette of 256, 16 are
    // written and 256 is returned.
    for (int i = 0; colours && i < size && i < int(list.size()); ++i) colours[i] = list[size_t(i)];
    return int(list.size());
}

int IM_SetPalWindow(QWidget* window, QWidget* paletteWindow) {
    if (!window) return -1;
    // Only `window` is checked; a null `paletteWindow` is passed on as it is.
    oxim::PaletteGroups::instance().setPaletteWindow(window, paletteWindow);
    return 0;
}

void IM_SetFirstPictureHook(std::function<void(QWidget* view)> hook) {
    ImageView::setFirstPictureHook(std::move(hook));
}

void IM_SetScreenDepthProvider(std::function<int()> provider) {
    oxim::setDisplayDepthProvider(std::move(provider));
}
