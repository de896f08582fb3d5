// The arithmetic of the print layout: the printer's sheet in device pixels, the preview that
// stands for it at a whole number of device pixels per preview pixel, and the rules that keep,
// tile and print the images laid out on it. Pure functions of rectangles, no widgets.
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

class QPageLayout;

namespace oxprint {

// The sheet as the printer reports it, in device pixels.
struct PrinterSheet {
    QSize printable;                // the area the printer can paint
    QPoint offset;                  // from the sheet's corner to the printable area's corner
    std::optional<QSize> physical;  // the whole sheet; none when the driver does not say
};

// The sheet of a page layout at `resolution` dots per inch: the paint rectangle is the
// printable area, its corner the offset, the full rectangle the sheet.
PrinterSheet sheetOfLayout(const QPageLayout& layout, int resolution);

// The sheet and its preview as the layout window shows them.
struct PageGeometry {
    int previewScale = 1;  // device pixels per preview pixel, in both directions
    QPoint printOffset;    // device pixels
    QSize physicalSize;    // device pixels
    QSize sheet;           // the preview of the whole sheet
    QRect printable;       // the preview of the printable area, in sheet coordinates
};

// The preview scale is the printable short side divided by 256 (at least 1), so that the
// preview's short side lies between 256 and 511 pixels for any printer with 256 pixels or more.
PageGeometry pageGeometry(const PrinterSheet& sheet, bool landscape);

// Brings an image laid out at `image` back within the printable area's right and bottom edges
// and the sheet's left and top, shrinking it where it is larger than that.
QRect keepOnPage(const QRect& image, const QRect& printable);

// The cells of `count` images tiled over `printable`, in the order the images take them: the
// largest square cell side that fits enough columns and rows, rows that would stay empty
// dropped, and the area shared out row by row so that the cells fill it.
QList<QRect> tileCells(int count, const QRect& printable, bool landscape);

// Moves `rect` by `by`, held inside `bounds` (its size kept); answers the rectangle and, in
// `heldBack`, how far the hold moved it back against the wanted place.
QRect dragWithin(const QRect& rect, const QPoint& by, const QSize& bounds, QPoint* heldBack);

}  // namespace oxprint
