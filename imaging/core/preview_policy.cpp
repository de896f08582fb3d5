#include "preview_policy.h"

#include "geometry.h"
#include "view_geometry.h"

namespace oxim {

std::optional<DecodeOptions> reducedPictureOptions(const Codec& codec, const ImageInfo& info,
                                                   const DisplayHint& hint) {
    if (hint.viewWidth <= 0 || hint.viewHeight <= 0) return std::nullopt;
    // The picture the view will show, in the file's orientation.
    const ViewLayout layout =
        layoutView(displaySize(info.width, info.height, info.aspectX, info.aspectY),
                   {hint.viewWidth, hint.viewHeight}, hint.scaleMode, 0, hint.quarterTurns, 0);
    DecodeOptions options;
    options.coverWidth = layout.scaled.width;
    // The aspect stretches rows on screen; the decode covers the rows of the file.
    options.coverHeight = heightAtWidth({info.width, info.height}, layout.scaled.width);
    options.intermediatePasses = false;
    int width = 0, height = 0;
    codec.scaledSize(info, options, width, height);
    if (width >= info.width && height >= info.height) return std::nullopt;
    return options;
}

}  // namespace oxim
