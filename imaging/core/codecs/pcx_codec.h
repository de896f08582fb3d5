// PCX decoding shared by the PCX codec and the DCX codec, whose pages are PCX images.
#pragma once

#include <cstdint>
#include <span>

#include "../codec.h"

namespace oxim {

// Where one PCX image lies in a source: bytes [begin, end). A PCX file is one extent from 0 to
// its size; a DCX page runs from its offset to the next page's offset or the end of the file.
// The 256-colour palette of an 8-bit image is looked for at the end of the extent.
struct PcxExtent {
    uint64_t begin = 0;
    uint64_t end = 0;
};

// True when `head` starts like a PCX header: manufacturer 0x0A, a known version, encoding and
// depth, a window whose maximum is not below its minimum, and 1..4 planes when the head is long
// enough to hold that byte.
bool looksLikePcxHeader(std::span<const uint8_t> head);

// Fills width, height, colors, aspect and format from the header at `extent.begin`; leaves
// `info.pages` alone.
DecodeError readPcxInfo(ByteSource& source, PcxExtent extent, ImageInfo& info);

// Decodes the image in `extent` into `sink`, reporting progress as rows become final.
DecodeError decodePcx(ByteSource& source, PcxExtent extent, PageSink& sink);

}  // namespace oxim
