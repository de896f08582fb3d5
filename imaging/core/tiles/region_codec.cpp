/*
 * Divides page sides by a power of two, rounding up: 1001 pixels at shift 3 give 126.
 */
#include "region_codec.h"

namespace oxim {

Size reducedSize(Size size, int shift) {
    const int64_t step = int64_t(1) << shift;
    return {int((size.width + step - 1) / step), int((size.height + step - 1) / step)};
}

}  // namespace oxim
