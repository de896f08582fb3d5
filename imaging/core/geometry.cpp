#include "geometry.h"

#include <algorithm>

namespace oxim {

namespace {

int roundedRatio(int64_t numerator, int64_t denominator) {
    if (denominator <= 0) return 0;
    const int64_t value = (numerator + denominator / 2) / denominator;
    return static_cast<int>(std::clamp<int64_t>(value, 1, INT32_MAX));
}

int alignedOffset(int free, unsigned flags, unsigned before, unsigned after) {
    if (flags & before) return 0;
    if (flags & after) return free;
    return free / 2;
}

}  // namespace

Size displaySize(int width, int height, int aspectX, int aspectY) {
    if (width <= 0 || height <= 0) return {};
    if (aspectX <= 0 || aspectY <= 0 || aspectX == aspectY) return {width, height};
    return {width, roundedRatio(int64_t(height) * aspectX, aspectY)};
}

int widthAtHeight(Size shown, int height) {
    if (shown.height <= 0) return 0;
    return roundedRatio(int64_t(height) * shown.width, shown.height);
}

int heightAtWidth(Size shown, int width) {
    if (shown.width <= 0) return 0;
    return roundedRatio(int64_t(width) * shown.height, shown.width);
}

Rect placeInBox(Size image, Size box, unsigned flags) {
    Size out = image;
    if (image.width <= 0 || image.height <= 0 || box.width <= 0 || box.height <= 0) return {};
    const bool fits = image.width <= box.width && image.height <= box.height;
    if (flags & kPlaceStretch) {
        out = box;
    } else if ((flags & kPlaceGrow) || !fits) {
        // Limited by the side whose ratio to the box is the larger.
        if (int64_t(image.width) * box.height >= int64_t(image.height) * box.width)
            out = {box.width, std::min(box.height, heightAtWidth(image, box.width))};
        else
            out = {std::min(box.width, widthAtHeight(image, box.height)), box.height};
    }
    return {alignedOffset(box.width - out.width, flags, kPlaceLeft, kPlaceRight),
            alignedOffset(box.height - out.height, flags, kPlaceTop, kPlaceBottom), out.width,
            out.height};
}

}  // namespace oxim
