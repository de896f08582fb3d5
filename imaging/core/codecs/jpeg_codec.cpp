// Placeholder until the Jpeg decoder lands: recognises nothing.
#include "../codec_registry.h"

namespace oxim {
namespace {
class JpegCodec final : public Codec {
public:
    std::string_view name() const override { return "jpeg"; }
    bool recognises(std::span<const uint8_t>) const override { return false; }
    DecodeError readInfo(ByteSource&, int, ImageInfo&) const override {
        return makeError(ErrorCode::NotSupported, "not a supported image file");
    }
    DecodeError decode(ByteSource&, int, PageSink&, const DecodeOptions&) const override {
        return makeError(ErrorCode::NotSupported, "not a supported image file");
    }
};
}  // namespace
const Codec& jpegCodec() {
    static const JpegCodec codec;
    return codec;
}
}  // namespace oxim
