// The preview policy: when a view shows a picture smaller than the file and the file's codec
// can shrink cheaply (JPEG's scaled DCT), a reduced picture of about the shown size is decoded
// first, beside the full one, so that the view has something to show soon. Pure functions.
#pragma once

#include <optional>

#include "codec.h"

namespace oxim {

// What a view will show a buffer at.
struct DisplayHint {
    int viewWidth = 0;
    int viewHeight = 0;
    int scaleMode = 0;  // as the view's (view_geometry.h)
    int quarterTurns = 0;
    bool operator==(const DisplayHint&) const = default;
};

// The decode options of a reduced first picture of `info` for a view that shows it as `hint`
// says; nothing when the view has no size, or when `codec` would decode the full size anyway.
std::optional<DecodeOptions> reducedPictureOptions(const Codec& codec, const ImageInfo& info,
                                                   const DisplayHint& hint);

}  // namespace oxim
