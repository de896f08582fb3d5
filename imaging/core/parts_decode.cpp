#include "parts_decode.h"

#include "tiles/parts_policy.h"

namespace oxim {

std::shared_ptr<TiledPicture> makeTiledPicture(const RegionCodec& codec, ByteSource& source,
                                               int page, const ImageInfo& info,
                                               const DisplayHint& hint, PartsContext context,
                                               DecodeError& error) {
    RegionLayout layout;
    if ((error = codec.layout(source, page, context.limit, layout))) return nullptr;
    std::unique_ptr<ByteSource> own = source.clone();
    if (!own) {
        error = makeError(ErrorCode::ReadFailed, "the file cannot be read again");
        return nullptr;
    }
    TiledPicture::Setup setup;
    setup.codec = &codec;
    setup.source = std::move(own);
    setup.page = page;
    setup.overviewLevel = overviewLevel(TileGrid({layout.width, layout.height}), info, hint);
    setup.layout = std::move(layout);
    setup.workingLimit = context.limit;
    setup.cache = context.cache;
    setup.memory = std::move(context.memory);
    setup.run = std::move(context.run);
    setup.changed = std::move(context.changed);
    return TiledPicture::make(std::move(setup));
}

DecodeError decodeOverview(TiledPicture& picture, PageSink& sink,
                           const std::function<bool()>& goOn) {
    const int level = picture.overviewLevel();
    const Size size = picture.grid().levelSize(level);
    DecodeError error;
    Raster* overview =
        sink.begin(size.width, size.height, levelFormat(picture.layout(), level), error);
    if (!overview) return error;
    overview->palette = levelPalette(picture.layout(), level);
    return picture.decodeOverview(
        *overview, [&](int rows) { return sink.progress(0, 0, rows); }, goOn);
}

}  // namespace oxim
