#include "codec_registry.h"

namespace oxim {

const std::vector<const Codec*>& allCodecs() {
    // Strong signatures first. DCX (a 4-byte magic) precedes PCX, whose single 0x0A byte and
    // version are the weakest test; BMP's "BM" plus header size and PIC's 0x1234 come between.
    // Never destroyed: decode workers may still use it while the program exits.
    static const std::vector<const Codec*>& codecs = *new std::vector<const Codec*>{
        &tiffCodec(), &jpegCodec(), &gifCodec(), &bmpCodec(), &dcxCodec(), &picCodec(), &pcxCodec(),
    };
    return codecs;
}

const Codec* findCodec(std::span<const uint8_t> head) {
    for (const Codec* codec : allCodecs())
        if (codec->recognises(head)) return codec;
    return nullptr;
}

}  // namespace oxim
