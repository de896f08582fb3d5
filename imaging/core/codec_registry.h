// The list of formats, in the order they are tried on a file's first bytes.
#pragma once

#include <span>
#include <vector>

#include "codec.h"

namespace oxim {

// Every codec, in probing order; the order matters only where signatures are weak (see the .cpp).
const std::vector<const Codec*>& allCodecs();

// The codec that recognises `head`, or nullptr.
const Codec* findCodec(std::span<const uint8_t> head);

// Factories, one per codec file.
const Codec& tiffCodec();
const Codec& jpegCodec();
const Codec& gifCodec();
const Codec& bmpCodec();
const Codec& pcxCodec();
const Codec& dcxCodec();
const Codec& picCodec();

}  // namespace oxim
