#include "page_geometry.h"

#include <QPageLayout>
#include <algorithm>

namespace oxprint {

namespace {

constexpr int kPreviewShortSide = 256;

}  // namespace

PrinterSheet sheetOfLayout(const QPageLayout& layout, int resolution) {
    PrinterSheet sheet;
    const QRect paint = layout.paintRectPixels(resolution);
    sheet.printable = paint.size();
    sheet.offset = paint.topLeft();
    const QRect full = layout.fullRectPixels(resolution);
    if (!full.isEmpty()) sheet.physical = full.size();
    return sheet;
}

PageGeometry pageGeometry(const PrinterSheet& sheet, bool landscape) {
    PageGeometry page;
    const int width = sheet.printable.width();
    const int height = sheet.printable.height();
    page.printOffset = sheet.offset;
    page.physicalSize =
        sheet.physical.value_or(QSize(width + sheet.offset.x(), height + sheet.offset.y()));
    page.previewScale = std::max(1, (landscape ? height : width) / kPreviewShortSide);
    const int scale = page.previewScale;
    page.sheet = QSize(page.physicalSize.width() / scale, page.physicalSize.height() / scale);
    page.printable =
        QRect(sheet.offset.x() / scale, sheet.offset.y() / scale, width / scale, height / scale);
    return page;
}

QRect keepOnPage(const QRect& image, const QRect& printable) {
    int left = image.x(), top = image.y(), width = image.width(), height = image.height();
    const int right = printable.x() + printable.width();
    const int bottom = printable.y() + printable.height();
    if (left + width > right) left = right - width;
    if (top + height > bottom) top = bottom - height;
    if (left < 0) {
        width += left;
        left = 0;
    }
    if (top < 0) {
        height += top;
        top = 0;
    }
    return QRect(left, top, width, height);
}

QList<QRect> tileCells(int count, const QRect& printable, bool landscape) {
    QList<QRect> cells;
    const int width = printable.width(), height = printable.height();
    if (count <= 0 || width <= 0 || height <= 0) return cells;
    int side = landscape ? height : width;
    int columns = width / side, rows = height / side;
    while (columns * rows < count && side > 1) {
        --side;
        columns = width / side;
        rows = height / side;
    }
    // Past one pixel a side nothing fits better: more images than pixels share the last cells.
    columns = std::max(columns, 1);
    rows = std::max(rows - (columns * rows - count) / columns, 1);

    int x = printable.x(), y = printable.y();
    int rowWidthLeft = width, heightLeft = height, rowsLeft = rows, cellsLeftInRow = columns;
    int rowHeight = heightLeft / rowsLeft;
    for (int i = 0; i < count; ++i) {
        const int cellWidth = rowWidthLeft / cellsLeftInRow;
        cells.append(QRect(x, y, cellWidth, rowHeight));
        x += cellWidth;
        rowWidthLeft -= cellWidth;
        if (--cellsLeftInRow == 0 && rowsLeft > 1) {
            x = printable.x();
            y += rowHeight;
            heightLeft -= rowHeight;
            --rowsLeft;
            rowWidthLeft = width;
            cellsLeftInRow = columns;
            rowHeight = heightLeft / rowsLeft;
        } else if (cellsLeftInRow == 0) {
            // Only when there are more images than cells: the rest lie over the last row.
            x = printable.x();
            rowWidthLeft = width;
            cellsLeftInRow = columns;
        }
    }
    return cells;
}

QRect dragWithin(const QRect& rect, const QPoint& by, const QSize& bounds, QPoint* heldBack) {
    const QPoint wanted = rect.topLeft() + by;
    QPoint held = wanted;
    held.setX(std::min(held.x(), bounds.width() - rect.width()));
    held.setY(std::min(held.y(), bounds.height() - rect.height()));
    held.setX(std::max(held.x(), 0));
    held.setY(std::max(held.y(), 0));
    if (heldBack) *heldBack = held - wanted;
    return QRect(held, rect.size());
}

}  // namespace oxprint
