/*
 * Holds the whole menu bar as one constant table and hands it out by reference. The first two
 * columns make the rows a tree: a row names its parent, and a menu's own row comes before the rows
 * that belong to it, as View1, Dither1 and Off1 show. Names need not resemble captions:
 * "PrintImage" is the File menu and "ZoomMenuItem" is Options. Other code looks rows up by name,
 * for instance "OpenFile", "SlideShow1" and "Window", so a renamed row needs those lookups changed
 * with it.
 */
#include "frame_menus.h"

namespace oxapp {

// A tag does not identify a row by itself: -1 belongs to GrowtoFit, Tile1 and Cascade1, and 0 to
// ShrinktoFit as well as ZoomIn10. In the Zoom menu the tags 25 to 500 equal the percentages in
// the captions, while the fit modes take 0 and below, so a new fit mode needs a value that is
// neither a percentage nor already used there.
const std::vector<MenuRow>& frameMenuRows() {
    // Flags combine as bits: C | kChecked is 2 | 4 = 6, an item that starts checked. The rows with
    // kChecked all carry C too, because Qt does not check an action that is not checkable.
    constexpr unsigned C = kCheckable;
    // Built on the first call and shared by later ones. No shortcut occurs twice in the table; Qt
    // treats a doubled one as ambiguous and triggers neither action. MenuFlag has no value for a
    // separator, so the gap in the File menu is the row N1, disabled and with a blank caption.
    static const std::vector<MenuRow> rows = {
        // File
        {"", "PrintImage", "&File", "", 0, "", kMenu},
        {"PrintImage", "OpenFile", "&Open ...", "Ctrl+O", 0, "", 0},
        {"PrintImage", "SlideShow1", "Create &Slide Show ...", "", 0, "", 0},
        {"PrintImage", "OpenSlideShow1", "&Load Slide Show ...", "", 0, "", 0},
        {"PrintImage", "ImageMaintainance1", "Image &Maintainance ...", "", 0, "", 0},
        {"PrintImage", "CloseFileMenuItem", "&Close", "Ctrl+C", 0, "", kDisabled},
        {"PrintImage", "CloseAllMenuItem", "Close &All", "", 0, "", kDisabled},
        {"PrintImage", "Delete1", "&Delete", "Ctrl+D", 0, "", kDisabled},
        {"PrintImage", "Print1", "&Print Image", "", 0, "", kDisabled},
        {"PrintImage", "PrintImage1", "Print All &Images", "", 0, "", kDisabled},
        {"PrintImage", "N1", " ", "", 0, "", kDisabled},
        {"PrintImage", "MenuItem4", "e&Xit", "Ctrl+X", 0, "", 0},
        // Options
        {"", "ZoomMenuItem", "&Options", "", 0, "", kMenu},
        {"ZoomMenuItem", "ApplytoAll1", "Apply to All", "", 0, "Apply Changes to All Open Images",
         C | kChecked},
        {"ZoomMenuItem", "Preferences1", "P&references ...", "", 0, "", 0},
        {"ZoomMenuItem", "Display1", "&Display ...", "", 0, "", 0},
        // View
        {"", "View1", "View", "", 0, "", kMenu},
        {"View1", "RotateRight", "Rotate &Right", "Ctrl+R", 0, "Rotate the Image Right", 0},
        {"View1", "RotateLeft", "Rotate &Left", "Ctrl+L", 0, "Rotate the Image Left", 0},
        {"View1", "Flip", "&Flip", "Ctrl+F", 0, "Flip the Image", 0},
        {"View1", "MirrorHorizontal", "Mirror &Horizontal", "Ctrl+H", 0,
         "Mirror the Image Horizontally", C},
        {"View1", "MirrorVertical", "Mirror &Vertical", "Ctrl+V", 0, "Mirror the Image Vertically",
         C},
        {"View1", "Dither1", "Dither", "", 0, "", kMenu},
        {"Dither1", "Off1", "&Off", "", 0, "", C},
        {"Dither1", "Normal1", "&Normal", "", 1, "", C},
        {"Dither1", "HighQuality1", "High &Quality", "", 2, "", C},
        {"View1", "AntiAlias", "&Anti Aliasing", "", 0, "Enable/Disable Anti-Aliasing", C},
        {"View1", "Scrollbars", "&Scrollbars", "", 0, "Enable/Disable the use of Scrollbars", C},
        {"View1", "DoubleHeight", "Double Height", "", 0, "", C},
        // Zoom
        {"", "Zoom1", "Zoom", "", 0, "", kMenu},
        {"Zoom1", "GrowtoFit", "Grow to Fit", "", -1, "", C},
        {"Zoom1", "StretchtoFit", "Stretch to Fit", "", -2, "", C},
        {"Zoom1", "ShrinktoFit", "Shrink to Fit", "", 0, "", C | kChecked},
        {"Zoom1", "FitSides", "Fit to Sides", "", -3, "", C},
        {"Zoom1", "FitHeight", "Fit to Height", "", -4, "", C},
        {"Zoom1", "Zoomto25", "Zoom to 25%", "", 25, "", C},
        {"Zoom1", "Zoomto50", "Zoom to &50%", "", 50, "", C},
        {"Zoom1", "Zoomto75", "Zoom to 75%", "", 75, "", C},
        {"Zoom1", "Zoomto100", "Zoom to &100%", "", 100, "", C},
        {"Zoom1", "Zoomto200", "Zoom to &200%", "", 200, "", C},
        {"Zoom1", "Zoomto300", "Zoom to &300%", "", 300, "", C},
        {"Zoom1", "Zoomto400", "Zoom to &400%", "", 400, "", C},
        {"Zoom1", "Zoomto500", "Zoom to &500%", "", 500, "", C},
        {"Zoom1", "ZoomIn10", "Zoom &In 10%  (plus key)", "", 0, "", 0},
        {"Zoom1", "ZoomOut10", "Zoom Out 10% (minus key)", "", 0, "", 0},
        {"Zoom1", "EnterPercent", "Select &Zoom Factor", "", 0, "", 0},
        // Align
        {"", "Align1", "Align", "", 0, "", kMenu},
        {"Align1", "VerticallyTop", "Vertically &Top", "", 0, "", C},
        {"Align1", "VerticallyCentered", "Vertically &Centered", "", 0, "", C | kChecked},
        {"Align1", "VerticallyBottom", "Vertically &Bottom", "", 0, "", C},
        {"Align1", "HorizontallyLeft", "Horizontally &Left", "", 0, "", C},
        {"Align1", "HorizontallyCentered", "&Horizontally Centered", "", 0, "", C | kChecked},
        {"Align1", "HorizontallyRight", "Horizontally &Right", "", 0, "", C},
        // Palette
        {"", "Palette1", "&Palette", "", 0,
         "Enable/Disable Common Palette Optimization of all Images", kMenu},
        {"Palette1", "OptimizeCommonPalette1", "&Optimize Common Palette", "", 0,
         "Optimize a Common Palette for All Image Windows", C},
        // Window
        {"", "Window", "&Window", "", 0, "", kMenu},
        {"Window", "Tile1", "&Tile", "", -1, "", 0},
        {"Window", "Cascade1", "&Cascade", "", -1, "", 0},
        {"Window", "ImageInfoBox1", "&Image Info Box", "", 0, "", C},
        // Help
        {"", "Help1", "&Help", "", 0, "", kMenu},
        {"Help1", "MenuItem3", "&About", "Ctrl+A", 0, "", 0},
        {"Help1", "Index1", "&Index", "", 0, "", 0},
        {"Help1", "Help2", "&Table of Contents", "", 0, "", 0},
        {"Help1", "MoreabouttheOrvex1", "&More about the Orvex'", "", 2, "", 0},
        {"Help1", "License1", "&License", "", 0, "", 0},
    };
    // The vector is constant and lives until the program ends, so references and pointers to its
    // rows stay valid.
    return rows;
}

}  // namespace oxapp
