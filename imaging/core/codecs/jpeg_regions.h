// Parts of JPEG pages, at 1/1 to 1/8 of their size by the scaled IDCT: rows above a part are
// skipped and columns beside it cropped away (libjpeg-turbo's jpeg_skip_scanlines and
// jpeg_crop_scanline), so a part costs the entropy decoding of the rows down to its bottom and
// the rest of the work only for itself.
#pragma once

#include "../tiles/region_codec.h"

namespace oxim {

const RegionCodec& jpegRegions();

}  // namespace oxim
