/*
 * Ties widgets to engine buffers and paints them. Change reports from the engine are gathered by a
 * relay and delivered on the user-interface thread, where each view of a reported buffer takes a
 * snapshot and either lays itself out again or just repaints. Setters change the view's state and
 * ask for an update; the rendering itself happens in paint, which picks a source from a new
 * snapshot, brings the cache up to date for the visible rectangle and copies it to the widget.
 * Rectangles are in shown coordinates (the scaled picture after turning and mirroring) or in
 * widget coordinates, and paint converts between them.
 */
#include "image_view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QStyleHints>
#include <QWheelEvent>
#include <QWidget>
#include <mutex>

#include "core/dither.h"
#include "core/geometry.h"
#include "core/render.h"
#include "core/tiles/tile_render.h"
#include "display_depth.h"
#include "palette_groups.h"

namespace oxim {

namespace {

// One view per widget, keyed by the widget's address. The key is only compared, so an entry can
// still be found and removed while its widget is being destroyed.
QHash<const QWidget*, ImageView*>& views() {
    static QHash<const QWidget*, ImageView*> table;
    return table;
}

std::function<void(QWidget*)>& firstPictureHook() {
    static std::function<void(QWidget*)> hook;
    return hook;
}

// Carries the engine's change reports (from worker threads) to the views on the user-interface
// thread, a burst of reports for one buffer becoming one update.
class ChangeRelay final : public QObject {
  public:
    // The first call must come from the user-interface thread, because queued deliveries run in
    // the thread that created the relay. The relay is never deleted, so a late report from a
    // worker still has a valid target.
    static ChangeRelay& instance() {
        static ChangeRelay* relay = [] {
            auto* r = new ChangeRelay;
            Engine::instance().setChangeListener([r](int buffer) { r->report(buffer); });
            // Workers may still report while the program ends; nobody listens after the
            // application is gone.
            if (QCoreApplication* app = QCoreApplication::instance())
                QObject::connect(app, &QObject::destroyed,
                                 [] { Engine::instance().setChangeListener(nullptr); });
            return r;
        }();
        return *relay;
    }

  private:
    void report(int buffer) {
        bool first = false;
        {
            std::lock_guard lock(mutex_);
            // Only the report that finds the set empty posts a delivery; later ones join it.
            // Reports for buffers 3, 3 and 5 before the delivery runs give one call with {3, 5}.
            first = pending_.isEmpty();
            pending_.insert(buffer);
        }
        if (first)
            QMetaObject::invokeMethod(
                this, [this] { deliver(); }, Qt::QueuedConnection);
    }
    void deliver() {
        QSet<int> buffers;
        {
            std::lock_guard lock(mutex_);
            // The swap leaves the pending set empty, so a report that arrives while the views are
            // being told posts a new delivery. The views are called after the lock is released, so
            // a report made during those calls cannot deadlock.
            buffers.swap(pending_);
        }
        const auto all = views().values();
        for (ImageView* view : all)
            if (buffers.contains(view->buffer())) view->bufferChanged();
    }

    std::mutex mutex_;
    QSet<int> pending_;
};

// Eighths of a degree in one notch of a mouse wheel.
constexpr int kWheelNotch = 120;

// A line of scrolling across a visible part `page` pixels long.
int lineStep(int page) {
    // A twentieth of the page, but at least one pixel: 400 gives 20, and 10 gives 1 where the
    // plain division would give 0 and scrolling would stand still.
    return std::max(1, page / 20);
}

}  // namespace

// What the view paints from: the raster, the band of its rows that holds picture, and the pass.
struct ImageView::Source {
    // The band is half open, [rowBegin, rowEnd). A source left at its defaults has no raster and
    // an empty band, and paint then draws the background alone.
    std::shared_ptr<const Raster> raster;
    int rowBegin = 0;
    int rowEnd = 0;
    int pass = 0;
    bool complete = false;
    std::shared_ptr<TiledPicture> tiles;  // a picture held in parts; `raster` is its overview
};

// Everything a rendered pixel depends on, except the rows that were ready.
struct ImageView::CacheKey {
    Size scaled;
    int turns = 0;
    bool mirrorH = false;
    bool mirrorV = false;
    bool smooth = false;
    // The raster and the palette are compared by address, not by content.
    const Raster* raster = nullptr;
    int pass = 0;
    int dither = -1;  // -1 true colour; else the palette mapping used
    const Palette* palette = nullptr;
    int level = -1;  // the level of tiles drawn from; -1 when the raster alone is
    // The comparison covers all fields. A new setting that changes pixels needs a field here and a
    // line in keyFor, or the cache would go on showing the old rendering.
    bool operator==(const CacheKey&) const = default;
};

ImageView* ImageView::define(QWidget* window, QWidget* owner, int buffer) {
    if (!window) return nullptr;
    // The listener has to be in place before the view takes its first snapshot; a change between
    // the two would otherwise go unnoticed.
    ChangeRelay::instance();
    // An existing view keeps its options, scale mode, rotation and mirroring; setBuffer resets
    // only the picture's state and the scroll position.
    if (ImageView* existing = find(window)) {
        existing->owner_ = owner;
        existing->setBuffer(buffer);
        return existing;
    }
    return new ImageView(window, owner, buffer);
}

ImageView* ImageView::find(const QWidget* window) {
    return views().value(window, nullptr);
}

ImageView::ImageView(QWidget* window, QWidget* owner, int buffer)
    : QObject(window), window_(window), owner_(owner) {
    // The view registers and joins the palette groups before setBuffer, because the bufferChanged
    // that setBuffer calls may already report it to the groups as a member.
    views().insert(window, this);
    PaletteGroups::instance().join(this);
    window->installEventFilter(this);
    // With this attribute Qt does not erase the background, so paint has to fill the whole area it
    // is given, including the parts beside the picture.
    window->setAttribute(Qt::WA_OpaquePaintEvent);
    // Qt drops moves without a button for widgets that do not track the mouse; the suspend
    // mask needs to see them.
    window->setMouseTracking(true);
    setBuffer(buffer);
}

ImageView::~ImageView() {
    // The view's address is its viewer identity in the tiled picture, so its span is withdrawn
    // while that address still belongs to it.
    showTiles(nullptr, {});
    PaletteGroups::instance().leave(this);
    if (buffer_ >= 0) Engine::instance().setDisplayHint(buffer_, {});
    // The widget may already be gone (the view is its child); look it up by identity.
    for (auto it = views().begin(); it != views().end();) {
        if (it.value() == this)
            it = views().erase(it);
        else
            ++it;
    }
}

void ImageView::setBuffer(int buffer) {
    // The buffer left behind no longer has a view that wants a reduced first picture.
    if (buffer_ >= 0 && buffer_ != buffer) Engine::instance().setDisplayHint(buffer_, {});
    buffer_ = buffer;
    cache_ = QImage();
    cacheKey_.reset();
    // Forgetting the old header makes bufferChanged treat an opened buffer as new and lay it out,
    // even if its size equals that of the previous picture.
    haveInfo_ = false;
    decoded_ = false;
    pictureShown_ = false;
    info_ = {};
    // updateDisplayHint skips a hint equal to the last one sent. Without this reset, a new buffer
    // shown at the same size and mode would get no hint.
    hint_ = {};
    scroll_ = {};
    updateDisplayHint();
    bufferChanged();
}

void ImageView::setOptions(unsigned options) {
    options_ = options;
    scaleMode_ = scaleModeAfterOptions(scaleMode_, options);
    relayout();
}

void ImageView::setScaleMode(int mode) {
    if (mode > kMaxScale) mode = kMaxScale;
    // Too large a mode is held at the maximum, but one below the lowest mode falls back to shrink,
    // not to the nearest limit.
    if (mode < kScaleFitHeight) mode = kScaleShrink;
    scaleMode_ = mode;
    relayout();
}

void ImageView::setRotation(int quarterTurns) {
    // The remainder keeps the sign of a negative number, hence the added 4: -1 becomes 3 and 5
    // becomes 1.
    turns_ = ((quarterTurns % 4) + 4) % 4;
    relayout();
}

void ImageView::setMirror(bool vertical, bool on) {
    (vertical ? mirrorV_ : mirrorH_) = on;
    // Mirroring changes no sizes, so a repaint is enough; the mirror flags are part of the cache
    // key and force a new rendering.
    if (window_) window_->update();
}

void ImageView::setScrollPosition(Point position) {
    // Clamping comes before the comparison, so pushing further against an edge changes nothing and
    // asks for no repaint.
    const Point clamped = clampScroll(layout_, position);
    if (clamped == scroll_) return;
    scroll_ = clamped;
    if (horizontalBar_) {
        // Unblocked, setValue would call scrollBarMoved while the vertical bar still holds its old
        // value, and that would scroll the view back vertically.
        const QSignalBlocker block(horizontalBar_);
        horizontalBar_->setValue(scroll_.x);
    }
    if (verticalBar_) {
        const QSignalBlocker block(verticalBar_);
        verticalBar_->setValue(scroll_.y);
    }
    if (window_) window_->update(0, 0, layout_.client.width, layout_.client.height);
}

QRect ImageView::drawnRect() const {
    if (!haveInfo_) return {};
    // The qualification is needed: the member function of the same name hides the free one.
    const Rect r = oxim::drawnRect(layout_, options_, scroll_);
    return {r.x, r.y, r.width, r.height};
}

void ImageView::bufferChanged() {
    const BufferSnapshot s = Engine::instance().snapshot(buffer_);
    if (s.generation != generation_) {
        generation_ = s.generation;
        pictureShown_ = false;  // another image: its first picture is still to come
    }
    const bool opened = (s.status & kStatusOpened) != 0;
    // These are the only values of the snapshot that relayout uses. Decoding progress alone leaves
    // them equal and takes the cheaper path, a repaint.
    const bool infoChanged = opened != haveInfo_ || s.info.width != info_.width ||
                             s.info.height != info_.height || s.info.aspectX != info_.aspectX ||
                             s.info.aspectY != info_.aspectY;
    const bool decoded = (s.status & kStatusDecoded) != 0;
    const bool pictureChanged = infoChanged || decoded != decoded_;
    haveInfo_ = opened;
    decoded_ = decoded;
    info_ = opened ? s.info : ImageInfo{};
    // The palette groups hear of a new header or a change of the decoded state, not of every batch
    // of rows.
    if (pictureChanged) PaletteGroups::instance().memberChanged(this);
    // The paint this asks for shows decoding progress; it is not the user's.
    progressPaintPending_ = true;
    if (infoChanged) {
        relayout();
    } else if (window_) {
        window_->update();
    }
}

void ImageView::paletteChanged() {
    if (window_) window_->update();
}

void ImageView::relayout() {
    if (!window_) return;
    const int extent = window_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, window_);
    const Size picture =
        haveInfo_ ? displaySize(info_.width, info_.height, info_.aspectX, info_.aspectY) : Size{};
    layout_ = layoutView(picture, {window_->width(), window_->height()}, scaleMode_, options_,
                         turns_, extent);
    // A smaller picture or a larger widget can leave the old offset out of range. Clamping it
    // before the bars are placed gives them a value within their new range.
    scroll_ = clampScroll(layout_, scroll_);
    placeScrollBars();
    updateDisplayHint();
    window_->update();
}

void ImageView::placeScrollBars() {
    auto place = [this](QScrollBar*& bar, Qt::Orientation orientation, bool shown, int maximum,
                        int page, int value, QRect geometry) {
        // A bar is created the first time it is needed, then hidden and shown again rather than
        // deleted.
        if (!shown) {
            if (bar) bar->hide();
            return;
        }
        if (!bar) {
            bar = new QScrollBar(orientation, window_);
            connect(bar, &QScrollBar::valueChanged, this, &ImageView::scrollBarMoved);
        }
        // setRange may itself move the value into the new range, so signals are blocked over the
        // whole update and not just over setValue.
        const QSignalBlocker block(bar);
        bar->setRange(0, maximum);
        bar->setPageStep(std::max(1, page));
        bar->setSingleStep(lineStep(page));
        bar->setValue(value);
        bar->setGeometry(geometry);
        bar->show();
    };
    const int w = window_->width(), h = window_->height();
    // The bars take what the client area leaves. With a widget of 400 by 300 and a client of 384
    // by 284, the horizontal bar is 384 by 16 at (0, 284), the vertical one 16 by 284 at (384, 0),
    // and the corner stays background.
    place(horizontalBar_, Qt::Horizontal, layout_.horizontalBar, layout_.maxScroll.x,
          layout_.client.width, scroll_.x,
          QRect(0, layout_.client.height, layout_.client.width, h - layout_.client.height));
    place(verticalBar_, Qt::Vertical, layout_.verticalBar, layout_.maxScroll.y,
          layout_.client.height, scroll_.y,
          QRect(layout_.client.width, 0, w - layout_.client.width, layout_.client.height));
}

// A notch of the wheel scrolls the desktop's number of lines, a line being a step of the scroll
// bars, whether the bars are shown or not. Shift turns it sideways, and so does a picture that
// is only wider than the view.
void ImageView::wheelScroll(const QWheelEvent& wheel) {
    // Devices that report pixels scroll by exactly that distance; for the others the angle is
    // converted to pixels below.
    const bool pixels = !wheel.pixelDelta().isNull();
    QPoint delta = pixels ? wheel.pixelDelta() : wheel.angleDelta();
    const bool sideways = (wheel.modifiers() & Qt::ShiftModifier) ||
                          (layout_.maxScroll.y == 0 && layout_.maxScroll.x > 0);
    if (sideways && delta.x() == 0) delta = {delta.y(), 0};
    if (!pixels) {
        const int lines = QGuiApplication::styleHints()->wheelScrollLines();
        // One notch of 120 at 3 lines in a client 400 wide has a line step of 20 and moves 120 * 3
        // * 20 / 120 = 60 pixels. Multiplying first keeps parts of a notch: an angle of 15 still
        // moves 7 pixels.
        delta = {delta.x() * lines * lineStep(layout_.client.width) / kWheelNotch,
                 delta.y() * lines * lineStep(layout_.client.height) / kWheelNotch};
    }
    setScrollPosition({scroll_.x - delta.x(), scroll_.y - delta.y()});
}

void ImageView::scrollBarMoved() {
    // A hidden bar may hold an outdated value, so the view's own offset stands in for that
    // direction.
    setScrollPosition(
        {horizontalBar_ && horizontalBar_->isVisible() ? horizontalBar_->value() : scroll_.x,
         verticalBar_ && verticalBar_->isVisible() ? verticalBar_->value() : scroll_.y});
}

void ImageView::updateDisplayHint() {
    if (!window_ || buffer_ < 0) return;
    const DisplayHint hint{window_->width(), window_->height(), scaleMode_, turns_};
    // Every relayout comes through here; comparing first keeps an unchanged size, mode and
    // rotation from reaching the engine again.
    if (hint == hint_) return;
    hint_ = hint;
    Engine::instance().setDisplayHint(buffer_, hint);
}

ImageView::Source ImageView::currentSource() const {
    Source source;
    if (!haveInfo_) return source;
    const BufferSnapshot s = Engine::instance().snapshot(buffer_);
    // After an error the source stays empty, even if some rows had been decoded.
    if (s.status & kStatusError) return source;
    if ((s.status & kStatusDecoded) && s.raster) {
        source.raster = s.raster;
        source.rowEnd = s.raster->height();
        source.complete = true;
        source.tiles = s.tiles;
        return source;
    }
    // A reduced picture decoded first beats a part of the full one.
    if (s.preview) {
        source.raster = s.preview;
        source.rowEnd = s.preview->height();
        source.complete = true;
        return source;
    }
    if ((options_ & kViewProgressive) && s.raster) {
        source.raster = s.raster;
        source.pass = s.progress.pass;
        // In pass 0 only the reported band is drawn; from pass 1 on the full height counts as
        // ready. For 100 rows with rows 0 to 40 reported, pass 0 gives [0, 40) and pass 1 gives
        // [0, 100).
        source.rowBegin = s.progress.pass > 0 ? 0 : s.progress.rowBegin;
        source.rowEnd = s.progress.pass > 0 ? s.raster->height() : s.progress.rowEnd;
    }
    return source;
}

ImageView::CacheKey ImageView::keyFor(const Source& source) {
    CacheKey key;
    key.scaled = layout_.scaled;
    key.turns = turns_;
    key.mirrorH = mirrorH_;
    key.mirrorV = mirrorV_;
    key.smooth = (options_ & kViewAntiAlias) != 0;
    key.raster = source.raster.get();
    key.pass = source.pass;
    if (source.tiles) {
        const int level = drawingLevel(*source.tiles, renderSpec());
        // Tiles are used only below the overview's level. Otherwise the raster, which is the
        // overview, is enough: the key keeps -1 and no tiles are requested.
        if (level < source.tiles->overviewLevel()) key.level = level;
    }
    // On deeper displays the key holds no palette, so a palette change leaves the cache valid. The
    // fast dither option matters only when dithering itself is on; without it colours map to the
    // nearest entry.
    if (displayDepth() <= 8) {
        key.dither = !(options_ & kViewDither)      ? int(PaletteMapping::Nearest)
                     : (options_ & kViewFastDither) ? int(PaletteMapping::Ordered)
                                                    : int(PaletteMapping::ErrorDiffusion);
        key.palette = palette().get();
    }
    return key;
}

std::shared_ptr<const Palette> ImageView::palette() {
    // A common palette from the groups wins. Otherwise the view keeps one of its own per raster:
    // the picture's colours for indexed and bilevel rasters, the standard palette for other
    // formats or when there is no picture.
    if (auto common = PaletteGroups::instance().paletteFor(this)) return common;
    const std::shared_ptr<const Raster> picture = shownPicture();
    const Raster* raster = picture.get();
    if (!ownPalette_ || ownPaletteFor_ != raster) {
        ownPalette_ = raster && (raster->format() == PixelFormat::Indexed8 ||
                                 raster->format() == PixelFormat::Bilevel)
                          ? std::make_shared<const Palette>(opaqueColours(raster->palette))
                          : Palette::standard();
        ownPaletteFor_ = raster;
    }
    return ownPalette_;
}

std::shared_ptr<const Raster> ImageView::shownPicture() const {
    const BufferSnapshot s = Engine::instance().snapshot(buffer_);
    return s.raster ? s.raster : s.preview;
}

size_t ImageView::cacheBytes() const {
    return size_t(cache_.sizeInBytes());
}

void ImageView::setFirstPictureHook(std::function<void(QWidget*)> hook) {
    firstPictureHook() = std::move(hook);
}

void ImageView::redrawArrivedTiles(const Source& source) {
    // A level of 0 or more is set only when the source has tiles, so passing this test also means
    // that source.tiles can be used below.
    if (provisional_.isEmpty() || !cacheKey_ || cacheKey_->level < 0) return;
    const uint64_t serial = source.tiles->serial();
    if (serial == tilesSerial_) return;
    tilesSerial_ = serial;
    const QRegion again = provisional_;
    // Cleared before drawing, because renderInto adds back the parts whose tiles are still
    // missing. The loop runs over the copy for the same reason.
    provisional_ = QRegion();
    for (const QRect& r : again) renderInto(cache_, cacheArea_, r, source);
}

QRect ImageView::shownRectOfSourceRows(const Source& source, int rowBegin, int rowEnd) const {
    const Size scaled = layout_.scaled;
    const int sourceRows = source.raster->height();
    // A filter reaches a source row or so beyond a row: widen by one scaled row on each side
    // and by the enlargement factor.
    const int64_t reach = 1 + (scaled.height + sourceRows - 1) / sourceRows;
    // The start rounds down and the end rounds up, in 64 bits so that the product cannot overflow.
    // With 100 rows scaled to 1000 the reach is 11, so rows 20 to 30 give the band from 189 to
    // 311.
    const int v0 =
        int(std::max<int64_t>(0, int64_t(rowBegin) * scaled.height / sourceRows - reach));
    const int v1 = int(std::min<int64_t>(
        scaled.height, (int64_t(rowEnd) * scaled.height + sourceRows - 1) / sourceRows + reach));
    // The band [v0, v1) of the unrotated picture, turned and mirrored as shown.
    QRect r;
    // `scaled` is the size before turning. For 300 by 200 and the band [0, 20), one turn puts the
    // top rows at the right edge, QRect(180, 0, 20, 300), and three turns put them at the left
    // edge, QRect(0, 0, 20, 300).
    switch (turns_) {
        case 0:
            r = QRect(0, v0, scaled.width, v1 - v0);
            break;
        case 1:
            r = QRect(scaled.height - v1, 0, v1 - v0, scaled.width);
            break;
        case 2:
            r = QRect(0, scaled.height - v1, scaled.width, v1 - v0);
            break;
        default:
            r = QRect(v0, 0, v1 - v0, scaled.width);
            break;
    }
    const Size shown = layout_.shown;
    // Mirroring applies after the turn, so it works on the shown size: in a width of 300, a band
    // at x 0 that is 20 wide moves to x 280.
    if (mirrorH_) r.moveLeft(shown.width - r.x() - r.width());
    if (mirrorV_) r.moveTop(shown.height - r.y() - r.height());
    return r;
}

RenderRequest ImageView::renderSpec() const {
    RenderRequest layout;
    layout.scaled = layout_.scaled;
    layout.quarterTurns = turns_;
    layout.mirrorH = mirrorH_;
    layout.mirrorV = mirrorV_;
    layout.sampling = (options_ & kViewAntiAlias) ? Sampling::Smooth : Sampling::Nearest;
    return layout;
}

void ImageView::showTiles(const std::shared_ptr<TiledPicture>& picture, const TileSpan& span) {
    const auto viewer = reinterpret_cast<uintptr_t>(this);
    // When the view changes pictures, the old one is told that this viewer no longer shows any of
    // its tiles.
    if (shownTiles_ && shownTiles_ != picture) shownTiles_->show(viewer, {});
    shownTiles_ = picture;
    if (picture) picture->show(viewer, span);
}

void ImageView::renderInto(QImage& image, const QRect& imageArea, const QRect& area,
                           const Source& source) {
    const QRect part = area & imageArea;
    if (part.isEmpty()) return;
    const RenderRequest layout = renderSpec();
    // The stride is counted in pixels of four bytes. For an image whose area starts at (100, 50)
    // and a part at (110, 52), a stride of 400 puts the first pixel at 2 * 400 + 10 = 810.
    const size_t stride = size_t(image.bytesPerLine()) / 4;
    auto* bits = reinterpret_cast<uint32_t*>(image.bits()) +
                 size_t(part.y() - imageArea.y()) * stride + size_t(part.x() - imageArea.x());
    const Rect shown{part.x(), part.y(), part.width(), part.height()};
    // The level and the dithering are read from cacheKey_, so ensureCache must store the new key
    // before it calls this.
    if (cacheKey_ && cacheKey_->level >= 0) {
        for (const Rect& r : renderTiles(*source.tiles, cacheKey_->level, *source.raster, layout,
                                         shown, bits, stride))
            provisional_ += QRect(r.x, r.y, r.width, r.height);
    } else {
        renderArea(*source.raster, source.rowBegin, source.rowEnd, layout, shown, bits, stride);
    }
    if (cacheKey_ && cacheKey_->dither >= 0) {
        // The mapping gets the part's position in the shown picture, not in the image, so a pixel
        // keeps the same coordinates however far the view has scrolled.
        mapToPalette(bits, part.width(), part.height(), stride, *palette(),
                     PaletteMapping(cacheKey_->dither), part.x(), part.y());
    }
}

void ImageView::ensureCache(const QRect& visible, const Source& source) {
    const CacheKey key = keyFor(source);
    if (key.level >= 0) {
        // This comes before the early return below, so the picture is told the span on every paint
        // drawn from tiles, even when the cache can stay.
        showTiles(source.tiles,
                  tilesFor(*source.tiles, key.level, renderSpec(),
                           {visible.x(), visible.y(), visible.width(), visible.height()}));
    } else {
        showTiles(nullptr, {});
    }
    const bool sameKey = cacheKey_ && *cacheKey_ == key && !cache_.isNull();
    if (sameKey && visible == cacheArea_ && source.rowBegin == cacheRowBegin_ &&
        source.rowEnd == cacheRowEnd_) {
        redrawArrivedTiles(source);
        return;
    }

    QImage fresh(visible.size(), QImage::Format_ARGB32_Premultiplied);
    cacheKey_ = std::make_unique<CacheKey>(key);
    // The count is taken before rendering: a tile that arrives meanwhile makes the serial differ,
    // and the next paint draws the provisional parts again.
    if (key.level >= 0) tilesSerial_ = source.tiles->serial();
    QRegion todo(visible);
    // What stays provisional of the old cache is what it keeps.
    provisional_ = sameKey ? provisional_ & visible : QRegion();
    if (sameKey) {
        // Keep what the old cache holds, render only what came into view.
        const QRect kept = visible & cacheArea_;
        // Scrolling a 400 by 300 view down by 20 keeps the 280 rows that both areas share and
        // leaves a strip of 400 by 20 to render.
        if (!kept.isEmpty()) {
            for (int y = kept.top(); y <= kept.bottom(); ++y) {
                const uchar* from =
                    cache_.constScanLine(y - cacheArea_.y()) + 4 * (kept.x() - cacheArea_.x());
                uchar* to = fresh.scanLine(y - visible.y()) + 4 * (kept.x() - visible.x());
                std::memcpy(to, from, size_t(kept.width()) * 4);
            }
            todo -= QRegion(kept);
            // Rows that became ready since the old cache was rendered.
            const bool grew = source.rowBegin <= cacheRowBegin_ && source.rowEnd >= cacheRowEnd_;
            // If the band of ready rows did not simply grow, the old pixels may show rows that are
            // no longer in it, so everything is rendered again.
            if (!grew) {
                todo = QRegion(visible);
            } else {
                if (source.rowBegin < cacheRowBegin_)
                    todo += QRegion(shownRectOfSourceRows(source, source.rowBegin, cacheRowBegin_) &
                                    kept);
                if (source.rowEnd > cacheRowEnd_)
                    todo +=
                        QRegion(shownRectOfSourceRows(source, cacheRowEnd_, source.rowEnd) & kept);
            }
        }
    }
    // Parts about to be rendered leave the provisional region first; renderInto adds them again if
    // their tiles are still missing.
    provisional_ -= todo;
    for (const QRect& r : todo) renderInto(fresh, visible, r, source);
    cache_ = std::move(fresh);
    cacheArea_ = visible;
    cacheRowBegin_ = source.rowBegin;
    cacheRowEnd_ = source.rowEnd;
}

void ImageView::paint(QPainter& painter, const QRect& area) {
    if (!window_) return;
    const QRect widgetRect = window_->rect();
    const QRect todo = area & widgetRect;
    if (todo.isEmpty()) return;
    painter.fillRect(todo, window_->palette().color(window_->backgroundRole()));
    const Source source = currentSource();
    if (!source.raster || source.rowEnd <= source.rowBegin) return;
    const QRect client(0, 0, layout_.client.width, layout_.client.height);
    const QRect drawn = drawnRect();
    // This turns widget coordinates into shown ones. A picture drawn at (-50, 0) with 800 by 600
    // in a client of 400 by 300 gives (50, 0, 400, 300), and drawImage adds the origin back to
    // land at (0, 0).
    const QRect visible = (drawn & client).translated(-drawn.topLeft());
    if (visible.isEmpty()) return;
    // The cache covers all that is visible, not just `area`, so a small repaint does not shrink
    // it.
    ensureCache(visible, source);
    painter.save();
    // The clip keeps the picture off the scroll bars and within the painter's existing clip, which
    // restore brings back for the caller.
    painter.setClipRect(todo & client, Qt::IntersectClip);
    painter.drawImage(drawn.topLeft() + visible.topLeft(), cache_);
    painter.restore();
    if (!pictureShown_) {
        // Set before the hook runs, so a paint that the hook causes does not call it a second
        // time.
        pictureShown_ = true;
        if (const auto& hook = firstPictureHook()) hook(window_);
    }
}

void ImageView::noteInput(const QEvent* event) {
    // Only what the user (or code acting for the user) does counts: the view's own repaints
    // for newly decoded rows must not pause the decoding that caused them, nor may the paints
    // that bring up a view before its first picture (showing, laying out, activating its
    // window), which would only delay that picture.
    unsigned kinds = 0;
    bool input = false;
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            kinds = kInputKeys, input = true;
            break;
        case QEvent::MouseMove:
            kinds = kInputMouseMoves, input = true;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            kinds = kInputMouseButtons, input = true;
            break;
        case QEvent::Timer:
            kinds = kInputTimers;
            break;
        case QEvent::Paint:
            // The flag is cleared either way: however many change reports came before it, one
            // paint is excused and the next one can count.
            if (!progressPaintPending_ && pictureShown_) kinds = kInputPaints;
            progressPaintPending_ = false;
            break;
        case QEvent::MetaCall:
            kinds = kInputPosted;
            break;
        default:
            if (event->type() >= QEvent::User) kinds = kInputPosted;
            break;
    }
    // Input that code sends rather than the user gives is "sent" as well.
    if (input && !event->spontaneous()) kinds |= kInputSent;
    // One matching bit is enough, and then all the kinds are passed on, including those outside
    // the mask.
    if (kinds & Engine::instance().suspendMask()) Engine::instance().noteInput(kinds);
}

bool ImageView::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_) return false;
    // This must run before paint, which sets pictureShown_; in the other order the paint that
    // brings the first picture could count as the user's.
    noteInput(event);
    switch (event->type()) {
        case QEvent::Paint: {
            QPainter painter(window_);
            paint(painter, static_cast<QPaintEvent*>(event)->rect());
            // Returning true keeps the widget's own paintEvent from running and drawing over the
            // picture.
            return true;
        }
        case QEvent::Resize:
            // The widget already has its new size when this event arrives. The event is then
            // passed on, so the widget's own resize handling still runs.
            relayout();
            break;
        case QEvent::Wheel: {
            auto* wheel = static_cast<QWheelEvent*>(event);
            // Ctrl with the wheel zooms, which is the window's to do, not the view's.
            if (wheel->modifiers() & Qt::ControlModifier) break;
            wheelScroll(*wheel);
            return true;
        }
        default:
            break;
    }
    return false;
}

}  // namespace oxim
