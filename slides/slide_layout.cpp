/*
 * Works out the cell rectangles of one slide from the image count and client size alone and keeps
 * no state, so the same arguments give the same cells.
 */
#include "slides/slide_layout.h"

namespace oxslides {

std::array<QRect, 4> slideCells(int images, QSize client) {
    const int W = client.width();
    const int H = client.height();
    const int w = W / 2;
    const int h = H / 2;
    // At W = 801, w is 400 and right is 401, so the two columns cover the full width.
    const int right = w + W % 2;
    const int lower = h + H % 2;
    switch (images) {
        case 1:
            return {QRect(0, 0, W, H), QRect(), QRect(), QRect()};
        case 2:
            return {QRect(0, 0, w, H), QRect(w, 0, right, H), QRect(), QRect()};
        case 3:
            return {QRect(0, 0, w, h), QRect(w, 0, right, h), QRect(0, h, W, lower), QRect()};
        default:
            return {QRect(0, 0, w, h), QRect(w, 0, right, h), QRect(0, h, w, lower),
                    QRect(w, h, right, lower)};
    }
}

}  // namespace oxslides
