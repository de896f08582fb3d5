#include "drag_cursors.h"

#include <QPainter>

namespace oxplatform {

namespace {

constexpr int kPageWidth = 14;
constexpr int kPageHeight = 18;
constexpr int kPageOffset = 4;
constexpr int kPages = 3;
constexpr int kCrossSize = 32;

QPixmap transparentPixmap(int width, int height) {
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

}  // namespace

QPixmap multipleFilesPixmap() {
    const int span = (kPages - 1) * kPageOffset;
    QPixmap pixmap = transparentPixmap(kPageWidth + span + 1, kPageHeight + span + 1);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    // The back page first, so that the front one covers the others.
    for (int page = kPages - 1; page >= 0; --page) {
        const int offset = page * kPageOffset;
        painter.drawRect(offset, offset, kPageWidth, kPageHeight);
    }
    return pixmap;
}

QPixmap crossCursorPixmap() {
    QPixmap pixmap = transparentPixmap(kCrossSize, kCrossSize);
    QPainter painter(&pixmap);
    const int middle = kCrossSize / 2;
    // A white edge keeps the black cross visible on dark folders and light ones.
    for (const auto& [colour, width] : {std::pair{Qt::white, 3}, std::pair{Qt::black, 1}}) {
        painter.setPen(QPen(colour, width));
        painter.drawLine(middle, 2, middle, kCrossSize - 3);
        painter.drawLine(2, middle, kCrossSize - 3, middle);
    }
    return pixmap;
}

}  // namespace oxplatform
