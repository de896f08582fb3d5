// The View, Zoom, Align and Palette commands of the main frame, and RefreshMenus, which shows the
// current window's view state in those menus. Each command acts on every image window or on the
// current one, as "Apply to All" says.
#include <QAction>
#include <QMenu>

#include "app/program.h"
#include "app/titles.h"
#include "app/toxview.h"
#include "app/zoom_dialog.h"
#include "im_api.h"
#include "imaging/control/orvexv.h"
#include "platform/masked_address.h"
#include "platform/message_seam.h"
#include "viewer/image_window.h"
#include "viewer/info_form.h"

namespace oxapp {

using oxviewer::TImageView;

namespace {

// The zoomed image stays within 32767 pixels a side.
constexpr int64_t kZoomCap = 3276700;

// The percentage a zoom step by `percent` (110 in, 90 out) gives from the control's scale, with
// the integer divisions of each case as they stand.
int steppedScale(const oxim::TOrvexV& c, int percent) {
    // Above 0 the scale is a percentage; from 0 down to -4 it stands for a fit mode, whose real
    // size has to be worked out from the control first. The image's width or height is the divisor
    // on each path, so both callers pass over images with a side of 0 or less.
    const int sizeX = c.SizeX(), sizeY = c.SizeY(), s = c.Scale();
    // Height alone decides here: an image 1200 high in a control 600 high stands at 50 %, and a
    // percent of 110 gives 600 * 110 / 1200 = 55.
    if (s == -4) return c.height() * percent / sizeY;
    if (s == -3) return c.width() * percent / sizeX;
    if (s >= -2 && s <= 0) {
        // The width the image has at the control's height.
        const int fitted = IM_GetWidth(c.Buffer(), c.height());
        // Zooming out cuts to whole pixels before it forms the percentage, so the two cases round
        // differently. A fitted width of 91 for an image 91 wide gives 81 pixels and then 89,
        // where a single division would give 90.
        return percent > 100 ? fitted * percent / sizeX : fitted * percent / 100 * 100 / sizeX;
    }
    // The product is taken in 64 bits because width times scale can pass 32 bits. Scale 100 at
    // width 640 and percent 110 goes 640, 704, 110; scale 5 at width 10 is 0 after the first
    // division and stays 0, which the callers have to handle.
    return int((int64_t(s) * sizeX / 100) * percent / 100 * 100 / sizeX);
}

}  // namespace

// The number is either a percentage or a fit mode, so the zoom items and the percentage dialog can
// share this way in. The windows are changed first because RefreshMenus reads the scale back from
// the current window's control.
void TOXView::SetZoom(int scale) {
    for (TImageView* w : targets()) w->OrvexV1->setScale(scale);
    RefreshMenus();
}

void TOXView::UpdZoom(int tag) {
    SetZoom(tag);
}

void TOXView::ZoomIn10Click() {
    for (TImageView* w : targets()) {
        oxim::TOrvexV& c = *w->OrvexV1;
        const int sizeX = c.SizeX(), sizeY = c.SizeY(), s = c.Scale();
        if (sizeX <= 0 || sizeY <= 0) continue;
        int v = steppedScale(c, 110);
        // Rounding down can swallow the whole step: 5 % of an image 100 wide comes out as 5 again.
        // Going up by 1 instead keeps small scales from getting stuck.
        if (v <= s) {
            v = s + 1;
        } else {
            // An image 5000 wide is held at 3276700 / 5000 = 655 %, which is 32750 pixels. The
            // height is tested with the value already lowered, so the tighter of the two limits
            // stands.
            if (int64_t(sizeX) * v > kZoomCap) v = int(kZoomCap / sizeX);
            if (int64_t(sizeY) * v > kZoomCap) v = int(kZoomCap / sizeY);
        }
        // A zoom in never gives 0 or less: from a fit mode at least 1 %.
        if (v <= 0) v = 1;
        c.setScale(v);
        // Unlike SetZoom, the zoom steps do not refresh the menus themselves; they flag the
        // current window and start the poll timer. Starting a QTimer that already runs begins its
        // interval anew, so quick repeated steps put the next tick off.
        if (w == CurrentWindow) w->ZoomChanged = true;
    }
    TestBufferTimer.start();
}

void TOXView::ZoomOut10Click() {
    for (TImageView* w : targets()) {
        oxim::TOrvexV& c = *w->OrvexV1;
        if (c.SizeX() <= 0 || c.SizeY() <= 0) continue;
        const int v = steppedScale(c, 90);
        // A result of 0 would be taken for a fit mode, so the scale is left as it is. This happens
        // at 1 % of an image 100 wide, where 1 * 90 / 100 is already 0.
        if (v > 0) {
            c.setScale(v);
            if (w == CurrentWindow) w->ZoomChanged = true;
        }
    }
    TestBufferTimer.start();
}

void TOXView::EnterPercentClick() {
    TDemo1GetInfo::ZoomSetter setZoom;
    // Without a current window the dialog gets an empty setter and a scale of 0, so it has to test
    // the setter before calling it. Otherwise the setter goes through SetZoom, and a typed value
    // follows "Apply to All" as the menu items do.
    if (CurrentWindow)
        setZoom = [this](int value) {
            SetZoom(value);
            RefreshMenus();
        };
    TDemo1GetInfo dialog(CurrentWindow ? CurrentWindow->OrvexV1->Scale() : 0, setZoom,
                         program_.style, this);
    oxplatform::runModal(&dialog);
}

void TOXView::RotateRightClick() {
    for (TImageView* w : targets()) {
        // Rotation holds the total turn in steps from 0 to 3, and that total is what IM_RotateView
        // gets, not the single step. Windows with different rotations therefore each turn on from
        // their own.
        w->Rotation = (w->Rotation + 1) % 4;
        IM_RotateView(w->OrvexV1, w->Rotation, 0);
    }
}

void TOXView::RotateLeftClick() {
    for (TImageView* w : targets()) {
        // Adding 3 is one step back modulo 4. Subtracting 1 would give -1 from 0, because % keeps
        // the sign in C++; (0 + 3) % 4 gives 3.
        w->Rotation = (w->Rotation + 3) % 4;
        IM_RotateView(w->OrvexV1, w->Rotation, 0);
    }
}

void TOXView::FlipClick() {
    for (TImageView* w : targets()) {
        w->Rotation = (w->Rotation + 2) % 4;
        IM_RotateView(w->OrvexV1, w->Rotation, 0);
    }
}

void TOXView::MirrorHorizontalClick() {
    // The item toggles its own check mark when triggered.
    const bool on = item("MirrorHorizontal")->isChecked();
    // Each window gets the item's state instead of having its own flipped, so windows that
    // differed before end up alike.
    for (TImageView* w : targets()) w->OrvexV1->setMirrorH(on);
}

void TOXView::MirrorVerticalClick() {
    const bool on = item("MirrorVertical")->isChecked();
    for (TImageView* w : targets()) w->OrvexV1->setMirrorV(on);
}

void TOXView::ChangeDither(int tag) {
    // Bits 8 and 16 together hold the dither choice: tag 1 sets both, tag 2 only 16, other tags
    // neither. Both are cleared before the new ones go in, so the other attributes survive: 5 with
    // tag 1 becomes 29, and with tag 2 it becomes 21.
    const unsigned char bits = tag == 1 ? 8 + 16 : tag == 2 ? 16 : 0;
    for (TImageView* w : targets())
        w->OrvexV1->setAttributes((w->OrvexV1->Attributes() & ~(8 | 16)) | bits);
    RefreshMenus();
}

void TOXView::AntiAliasClick() {
    const bool on = item("AntiAlias")->isChecked();
    for (TImageView* w : targets()) {
        const unsigned char a = w->OrvexV1->Attributes();
        w->OrvexV1->setAttributes(on ? (a | 4) : (a & ~4));
    }
}

void TOXView::ScrollbarsClick() {
    const bool on = item("Scrollbars")->isChecked();
    for (TImageView* w : targets()) {
        const unsigned char a = w->OrvexV1->Attributes();
        w->OrvexV1->setAttributes(on ? (a | 1) : (a & ~1));
    }
}

void TOXView::DoubleHeightClick() {
    const bool on = item("DoubleHeight")->isChecked();
    auto apply = [](TImageView* w, bool state) {
        // The aspect changes only when the window's state does.
        if (w->DoubleHeightOn == state) return;
        w->DoubleHeightOn = state;
        oxim::TOrvexV& c = *w->OrvexV1;
        c.setAspectX(state ? c.AspectX() * 2 : c.AspectX() / 2);
    };
    if (item("ApplytoAll1")->isChecked()) {
        for (TImageView* w : windows()) apply(w, on);
    } else if (CurrentWindow) {
        apply(CurrentWindow, on);
    }
}

void TOXView::alignAll(bool vertical, int code) {
    // The codes mean the same in both directions: 0 is centred, 1 is top or left, 2 is bottom or
    // right. refreshAlignChecks compares against these same numbers.
    for (TImageView* w : targets()) {
        if (vertical)
            w->OrvexV1->setAlignV(oxim::TIM_AlignV(code));
        else
            w->OrvexV1->setAlignH(oxim::TIM_ALignH(code));
    }
    refreshAlignChecks();
}

void TOXView::VerticallyTopClick() {
    alignAll(true, 1);
}
void TOXView::VerticallyCenteredClick() {
    alignAll(true, 0);
}
void TOXView::VerticallyBottomClick() {
    alignAll(true, 2);
}
void TOXView::HorizontallyLeftClick() {
    alignAll(false, 1);
}
void TOXView::HorizontallyCenteredClick() {
    alignAll(false, 0);
}
void TOXView::HorizontallyRightClick() {
    alignAll(false, 2);
}

void TOXView::refreshAlignChecks() {
    if (!CurrentWindow) return;
    const int v = CurrentWindow->OrvexV1->AlignV(), h = CurrentWindow->OrvexV1->AlignH();
    item("VerticallyTop")->setChecked(v == 1);
    item("VerticallyBottom")->setChecked(v == 2);
    item("VerticallyCentered")->setChecked(v == 0);
    item("HorizontallyLeft")->setChecked(h == 1);
    item("HorizontallyRight")->setChecked(h == 2);
    item("HorizontallyCentered")->setChecked(h == 0);
}

void TOXView::OptimizeCommonPalette1Click() {
    // This setting covers every image window whatever "Apply to All" says. Unchecking passes a
    // null palette window to each of them.
    QWidget* paletteWindow = item("OptimizeCommonPalette1")->isChecked() ? this : nullptr;
    for (TImageView* w : windows()) IM_SetPalWindow(w, paletteWindow);
}

void TOXView::RefreshMenus() {
    if (!CurrentWindow) return;
    oxim::TOrvexV& c = *CurrentWindow->OrvexV1;
    static const char* const cleared[] = {
        "StretchtoFit", "GrowtoFit",        "ShrinktoFit",    "Zoomto25",  "Zoomto50",
        "Zoomto75",     "Zoomto100",        "Zoomto200",      "Zoomto300", "Zoomto400",
        "Zoomto500",    "MirrorHorizontal", "MirrorVertical", "Off1",      "Normal1",
        "HighQuality1", "Scrollbars",       "EnterPercent",   "FitSides",  "FitHeight",
        "AntiAlias"};
    // All marks go first, since the code below mostly sets the marks that apply and would leave
    // the former zoom and dither items checked. The items are used without a null test, so a name
    // added to this table must belong to an item that exists.
    for (const char* name : cleared) item(name)->setChecked(false);
    QAction* percent = item("EnterPercent");
    percent->setCheckable(true);
    percent->setText("Enter Zoom Factor");
    static const char* const zoomItems[] = {"GrowtoFit", "StretchtoFit", "ShrinktoFit", "FitSides",
                                            "FitHeight", "Zoomto25",     "Zoomto50",    "Zoomto75",
                                            "Zoomto100", "Zoomto200",    "Zoomto300",   "Zoomto400",
                                            "Zoomto500"};
    // A scale no item stands for is shown in the percentage item's caption.
    bool matched = false;
    // Each zoom item carries its scale as its data, fit modes included, so one comparison serves
    // both kinds. A scale of 110, reached by a zoom step, matches none and shows as "Enter Zoom
    // Factor (now 110%)".
    for (const char* name : zoomItems)
        if (item(name)->data().toInt() == c.Scale()) {
            item(name)->setChecked(true);
            matched = true;
        }
    if (!matched) {
        percent->setChecked(true);
        percent->setText("Enter Zoom Factor (now " + QString::number(c.Scale()) + "%)");
    }
    refreshAlignChecks();
    CurrentWindow->OrvexV1Resize();  // the hand cursor
    item("Scrollbars")->setChecked(c.Attributes() & 1);
    item("AntiAlias")->setChecked(c.Attributes() & 4);
    // Bit 8 has to be tested before 16, because ChangeDither sets both for tag 1; the other way
    // round that choice would show as HighQuality1.
    if (c.Attributes() & 8)
        item("Normal1")->setChecked(true);
    else if (c.Attributes() & 16)
        item("HighQuality1")->setChecked(true);
    else
        item("Off1")->setChecked(true);
    item("MirrorHorizontal")->setChecked(c.MirrorH());
    item("MirrorVertical")->setChecked(c.MirrorV());
    setWindowTitle(ProgramTitle() + "    " + oxplatform::withPasswordMasked(c.Filename()));
    item("PrintImage1")->setEnabled(true);
    item("DoubleHeight")->setChecked(CurrentWindow->DoubleHeightOn);
    if (InfoBox) InfoBox->ShowTracker(program_.info.InfoTracker);
}

}  // namespace oxapp
