// The IM_ functions over the engine: argument checks, text copying and resource loading.
#include "im_api.h"

#include <QFile>
#include <QPainter>
#include <QRect>
#include <algorithm>
#include <cstring>

#include "core/download.h"
#include "core/engine.h"
#include "core/geometry.h"
#include "core/tiles/parts_policy.h"
#include "core/tiles/tile_render.h"
#include "core/view_geometry.h"
#include "view/raster_image.h"

using oxim::Engine;

// The names windows use are the engine's own values.
constexpr bool same(int name, unsigned engine) {
    return unsigned(name) == engine;
}
// IM_BufStatus hands out the engine's status bits with no more than a cast, so a value changed on
// one side alone has to stop the build.
static_assert(same(IM_STATUS_DEFINED, oxim::kStatusDefined) &&
              same(IM_STATUS_OPENED, oxim::kStatusOpened) &&
              same(IM_STATUS_DECODED, oxim::kStatusDecoded) &&
              same(IM_STATUS_ERROR, oxim::kStatusError) &&
              same(IM_STATUS_DECODING, oxim::kStatusDecoding));
// IM_PaintDC passes its flags to placeInBox unchanged, which relies on these values being equal.
static_assert(same(IM_VIEW_TOP, oxim::kPlaceTop) && same(IM_VIEW_BOTTOM, oxim::kPlaceBottom) &&
              same(IM_VIEW_LEFT, oxim::kPlaceLeft) && same(IM_VIEW_RIGHT, oxim::kPlaceRight) &&
              same(IM_VIEW_STRETCH, oxim::kPlaceStretch) && same(IM_VIEW_GROW, oxim::kPlaceGrow));
static_assert(same(IM_VIEW_PROGRESSIVE, oxim::kViewProgressive) &&
              same(IM_VIEW_DITHER, oxim::kViewDither) &&
              same(IM_VIEW_FAST_DITHER, oxim::kViewFastDither) &&
              same(IM_VIEW_ANTI_ALIAS, oxim::kViewAntiAlias) &&
              same(IM_VIEW_SCROLLBARS, oxim::kViewScrollBars));

namespace {

Engine& engine() {
    return Engine::instance();
}

// A null path becomes an empty one, which releases the buffer when it is defined with it.
std::string pathText(const char* path) {
    return path ? std::string(path) : std::string();
}

// Copies `value` into `text` like snprintf: cut to size - 1 bytes, never in the middle of a
// UTF-8 sequence, always closed with a zero. Answers the value's whole length.
int copyText(const std::string& value, char* text, int size) {
    if (text && size > 0) {
        // value[n] is the first byte left out; while it is a continuation byte, the cut would
        // split a character and moves back. For "aé" (3 bytes) and a size of 3, n goes from 2 to 1
        // and the text becomes "a", while the answer is still 3.
        size_t n = std::min(value.size(), static_cast<size_t>(size - 1));
        while (n > 0 && n < value.size() && (static_cast<unsigned char>(value[n]) & 0xC0) == 0x80)
            --n;
        std::memcpy(text, value.data(), n);
        text[n] = '\0';
    }
    return static_cast<int>(std::min<size_t>(value.size(), INT32_MAX));
}

// The buffer whose failure code was asked last on this thread, so that IM_GetMessage can give
// that buffer's particular text.
thread_local int lastCodeBuffer = -1;
// Kept per thread, so a code asked on one thread does not change the text another thread gets.
thread_local int lastCode = 0;
thread_local std::string lastCodeText;

// "#1024" becomes "1024", the same text std::to_string makes for the number, so both forms of a
// resource function reach the same file. A null name becomes an empty one.
std::string resourceId(const char* value) {
    if (!value) return {};
    std::string id(value);
    if (!id.empty() && id[0] == '#') id.erase(0, 1);
    return id;
}

// Null means the resource could not be opened; an empty resource gives an empty vector instead,
// and defineResource treats the two differently.
std::shared_ptr<const std::vector<uint8_t>> readResource(const std::string& name,
                                                         const std::string& type) {
    QFile file(QString::fromStdString(":/images/" + type + "/" + name));
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    const QByteArray data = file.readAll();
    return std::make_shared<const std::vector<uint8_t>>(data.begin(), data.end());
}

// A missing resource still answers 0, because the failure is reported through the buffer's status,
// as for a missing file. Only a negative buffer number or a definition the engine refuses answers
// -1.
int defineResource(int buffer, const std::string& name, const std::string& type, bool wait) {
    if (buffer < 0) return -1;
    const std::string label = ":/images/" + type + "/" + name;
    auto bytes = readResource(name, type);
    if (!bytes) {
        // Defined with a path that names nothing, so the buffer reports "file not found".
        engine().define(buffer, label, 0);
        // The definition above decodes in the background, so a caller that asked to wait is held
        // until the buffer settles, but no longer than ten seconds.
        if (wait)
            engine().waitForStatus(buffer, oxim::kStatusDecoded | oxim::kStatusError,
                                   std::chrono::seconds(10));
        return 0;
    }
    return engine().defineBytes(buffer, label, std::move(bytes), 0, wait) ? 0 : -1;
}

// A value of the buffer's header, or 0 while the header is not known.
template <typename Field>
int fromInfo(int buffer, Field field) {
    // Status and header are read from one snapshot, so a redefinition between two calls cannot
    // pair one picture's status with another's header.
    const oxim::BufferSnapshot s = engine().snapshot(buffer);
    return (s.status & oxim::kStatusOpened) ? field(s.info) : 0;
}

oxim::Size shownSize(const oxim::ImageInfo& info) {
    return oxim::displaySize(info.width, info.height, info.aspectX, info.aspectY);
}

// Paints a picture held in parts into `imageRect` of `dc` from the tiles of the level its size
// needs, decoded now where they are not at hand: a painter (a printer, a picture being made)
// takes what it is given at once. Answers false when the overview serves that size, which is
// then painted as any picture is.
bool paintFromTiles(QPainter& dc, oxim::TiledPicture& picture, const oxim::Raster& overview,
                    const QRect& imageRect, const QRect& clip) {
    oxim::RenderRequest request;
    request.scaled = {imageRect.width(), imageRect.height()};
    request.sampling = oxim::Sampling::Smooth;
    const int level = oxim::drawingLevel(picture, request);
    if (level >= picture.overviewLevel()) return false;
    QRect area = imageRect;
    // Only the visible part is decoded and rendered, which keeps the image small when a large
    // picture is mostly clipped away. A null clip means no limit, and toAlignedRect rounds
    // outwards so that partly covered edge pixels stay in.
    if (!clip.isNull()) area &= clip;
    if (dc.hasClipping()) area &= dc.clipBoundingRect().toAlignedRect();
    // Nothing visible counts as painted; answering false would send the caller on to paint the
    // overview for nothing.
    if (area.isEmpty()) return true;
    // Tiles are chosen in the scaled picture's own coordinates, so the corner of imageRect is
    // taken off: an area at x = 130 in a picture placed at x = 100 starts at 30.
    const oxim::Rect shown{area.x() - imageRect.x(), area.y() - imageRect.y(), area.width(),
                           area.height()};
    oxim::TiledPicture::Tiles tiles;
    picture.decodeNow(oxim::tilesFor(picture, level, request, shown), tiles);
    QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
    // The row stride is passed in pixels, not bytes; this format has 4 bytes to a pixel.
    oxim::renderTiles(picture, level, overview, request, shown,
                      reinterpret_cast<uint32_t*>(image.bits()), size_t(image.bytesPerLine()) / 4,
                      &tiles);
    dc.save();
    // Intersecting keeps a clip the caller already set in force. That matters because `area` was
    // cut only to that clip's bounding rectangle, and the clip itself may have another shape.
    if (!clip.isNull())
        dc.setClipRect(clip, dc.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    dc.drawImage(area.topLeft(), image);
    dc.restore();
    return true;
}

}  // namespace

// Each call adds a user that one IM_DeInit must take away again; the argument is not used.
int IM_Init(int) {
    engine().addUser();
    return 0;
}

void IM_DeInit() {
    engine().removeUser();
}

int IM_GetUniqueBuf() {
    return engine().uniqueBuffer();
}

int IM_DefineImage(int buffer, const char* path) {
    return IM_DefineImageEx(buffer, path, 0, 0, 0);
}

// Of the three numbers only `page` is used.
int IM_DefineImageEx(int buffer, const char* path, int, int page, int) {
    return engine().define(buffer, pathText(path), page) ? 0 : -1;
}

int IM_IsWebAddress(const char* name) {
    return name && oxim::isWebAddress(name) ? 1 : 0;
}

int IM_Open(int buffer, const char* path) {
    return IM_OpenEx(buffer, path, 0, 0, 0);
}

int IM_OpenEx(int buffer, const char* path, int, int page, int) {
    return engine().open(buffer, pathText(path), page) ? 0 : -1;
}

int IM_DefineImageRes(int buffer, void*, const char* name, const char* type) {
    return defineResource(buffer, resourceId(name), resourceId(type), false);
}

int IM_DefineImageRes(int buffer, void*, int name, int type) {
    return defineResource(buffer, std::to_string(name), std::to_string(type), false);
}

int IM_LoadRes(int buffer, void*, const char* name, const char* type) {
    return defineResource(buffer, resourceId(name), resourceId(type), true);
}

int IM_LoadRes(int buffer, void*, int name, int type) {
    return defineResource(buffer, std::to_string(name), std::to_string(type), true);
}

int IM_BufStatus(int buffer) {
    return static_cast<int>(engine().status(buffer));
}

// Remembers the code and its message for IM_GetMessage on this thread. A buffer without an error
// overwrites them too, so an older failure's text does not linger.
int IM_RetCode(int buffer) {
    const oxim::BufferSnapshot s = engine().snapshot(buffer);
    const int code = (s.status & oxim::kStatusError) ? s.code : 0;
    lastCodeBuffer = buffer;
    lastCode = code;
    lastCodeText = code ? s.message : std::string();
    return code;
}

int IM_GetMessage(int code, char* text, int size) {
    std::string message;
    // The particular text is given only when `code` is the one IM_RetCode answered last here and
    // came with a message. Any other code gets the general text, even if some buffer failed with
    // it earlier.
    if (code != 0 && code == lastCode && lastCodeBuffer >= 0 && !lastCodeText.empty()) {
        message = lastCodeText;
    } else if (const char* generic = oxim::genericErrorText(code)) {
        message = generic;
    }
    if (message.empty()) {
        // Writes an empty text, so the caller's array is closed with a zero even when the code has
        // no text.
        copyText({}, text, size);
        return 0;
    }
    return std::max(1, copyText(message, text, size));
}

int IM_GetFilename(int buffer, char* text, int size) {
    return copyText(engine().snapshot(buffer).path, text, size);
}

int IM_SizeX(int buffer) {
    return fromInfo(buffer, [](const oxim::ImageInfo& info) { return info.width; });
}

int IM_SizeY(int buffer) {
    return fromInfo(buffer, [](const oxim::ImageInfo& info) { return info.height; });
}

int IM_Colors(int buffer) {
    return fromInfo(buffer, [](const oxim::ImageInfo& info) {
        // Compared in 64 bits before narrowing: a count beyond INT32_MAX answers INT32_MAX rather
        // than wrapping to a negative number.
        return static_cast<int>(std::min<int64_t>(info.colors, INT32_MAX));
    });
}

int IM_Pages(int buffer) {
    return fromInfo(buffer, [](const oxim::ImageInfo& info) { return info.pages; });
}

int IM_AspectX(int buffer) {
    return fromInfo(buffer, [](const oxim::ImageInfo& info) { return info.aspectX; });
}

int IM_AspectY(int buffer) {
    return fromInfo(buffer, [](const oxim::ImageInfo& info) { return info.aspectY; });
}

int IM_SetAspect(int buffer, int aspectX, int aspectY) {
    return engine().setAspect(buffer, aspectX, aspectY) ? 0 : -1;
}

// Works from the size with the aspect applied, not from the stored pixels: a picture shown at 200
// x 100 asked for height 50 answers 100. A height of 0 or less answers 0.
int IM_GetWidth(int buffer, int height) {
    if (height <= 0) return 0;
    return fromInfo(buffer, [height](const oxim::ImageInfo& info) {
        return oxim::widthAtHeight(shownSize(info), height);
    });
}

int IM_GetHeight(int buffer, int width) {
    if (width <= 0) return 0;
    return fromInfo(buffer, [width](const oxim::ImageInfo& info) {
        return oxim::heightAtWidth(shownSize(info), width);
    });
}

int IM_SetSuspendMask(int mask) {
    engine().setSuspendMask(static_cast<unsigned>(mask));
    return 0;
}

int IM_SetPictureMemory(int mebibytes) {
    if (mebibytes < 0) return -1;
    // Widened to 64 bits before the shift from MiB to bytes, since 2048 << 20 is already too large
    // for an int.
    engine().pictureMemory().setLimit(mebibytes == 0 ? oxim::PictureMemory::defaultLimit()
                                                     : uint64_t(mebibytes) << 20);
    return 0;
}

int IM_SetTileLimit(int mebibytes) {
    if (mebibytes < 0) return -1;
    engine().setTileLimit(mebibytes == 0 ? oxim::kDefaultTileLimit : uint64_t(mebibytes) << 20);
    return 0;
}

// Picks the best pixels the buffer has at this moment, places them in the box and draws them, from
// tiles where the picture has them. It does not wait for a decode in progress, so a caller may
// paint again later for a fuller picture.
int IM_PaintDC(QPainter* dc, int buffer, const QRect& target, const QRect& size, const QRect& clip,
               int flags) {
    if (!dc) return -1;
    // Everything below reads this one snapshot, so status, pixels and progress belong together,
    // and its shared pointers keep the pixels alive while the decoder moves on.
    const oxim::BufferSnapshot s = engine().snapshot(buffer);
    if (!(s.status & oxim::kStatusOpened) || !(s.raster || s.preview)) return -1;

    // The finished picture, else the reduced one decoded first, else the rows that are ready.
    std::shared_ptr<const oxim::Raster> source = s.raster;
    int firstRow = 0;
    int rows = 0;
    if (!(s.status & oxim::kStatusDecoded)) {
        if (s.preview) {
            source = s.preview;
        } else if (s.progress.pass == 0) {
            firstRow = s.progress.rowBegin;
            rows = s.progress.rowEnd - s.progress.rowBegin;
            if (rows <= 0) return -1;
        }
    }

    const QSize boxSize = size.isEmpty() ? target.size() : size.size();
    const oxim::Rect placed = oxim::placeInBox(
        shownSize(s.info), {boxSize.width(), boxSize.height()}, static_cast<unsigned>(flags));
    // A box without room is not a failure: there is nothing to paint, so the answer is 0.
    if (placed.width <= 0 || placed.height <= 0) return 0;
    const QRect imageRect(target.x() + placed.x, target.y() + placed.y, placed.width,
                          placed.height);
    // Tiles are used only once the decode is complete; s.raster then serves as the overview. When
    // false comes back, the overview is painted below like an ordinary raster.
    if ((s.status & oxim::kStatusDecoded) && s.tiles &&
        paintFromTiles(*dc, *s.tiles, *s.raster, imageRect, clip))
        return 0;

    QImage image = oxim::wrapRaster(source, firstRow, rows);
    if (image.isNull()) return -1;
    QRectF destination = imageRect;
    if (rows > 0) {
        // Only the band of ready rows, where it will lie in the finished picture.
        const double perRow = double(imageRect.height()) / source->height();
        destination = QRectF(imageRect.x(), imageRect.y() + firstRow * perRow, imageRect.width(),
                             rows * perRow);
    }

    dc->save();
    if (!clip.isNull())
        dc->setClipRect(clip, dc->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    // At equal size, smoothing is turned off and the image is drawn at a point, so pixels are
    // copied unblended with their neighbours. For a band, it is the band's size that is compared.
    const bool oneToOne = destination.size() == QSizeF(image.size());
    dc->setRenderHint(QPainter::SmoothPixmapTransform, !oneToOne);
    if (oneToOne)
        dc->drawImage(destination.topLeft(), image);
    else
        dc->drawImage(destination, image);
    // Gives the caller back its own clip and render hint, both changed above.
    dc->restore();
    return 0;
}
