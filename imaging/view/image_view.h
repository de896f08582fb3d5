// A view of an image buffer on a widget: the engine installs itself on the widget (an event
// filter and child scroll bars) and paints it, zoomed, fitted, aligned, rotated, mirrored and
// dithered as the view's settings say, rows appearing as they decode when progressive display
// is on.
//
// Views live on the user-interface thread. A view belongs to its widget and dies with it.
// Painting draws only what is visible, from a rendering cache the size of the visible part of
// the picture: scrolling reuses what the cache holds and renders only what comes into view;
// new rows of a decode render only where they land. A picture held in parts is drawn from the
// tiles of the level its scale needs: the view asks for the tiles it shows, draws the overview
// where they have not come yet, and draws those parts again as they come.
#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <functional>
#include <memory>

#include "core/engine.h"
#include "core/render.h"
#include "core/tiles/tile_grid.h"
#include "core/view_geometry.h"
#include "palette_groups.h"

class QPainter;
class QScrollBar;
class QWheelEvent;
class QWidget;

namespace oxim {

class ImageView final : public QObject, public PaletteMember {
    Q_OBJECT
  public:
    // The view on `window`, created with `buffer` if there is none yet (then `owner` is noted as
    // the window that owns the view's palette requests).
    static ImageView* define(QWidget* window, QWidget* owner, int buffer);
    static ImageView* find(const QWidget* window);

    ~ImageView() override;

    QWidget* window() const override { return window_; }
    int buffer() const { return buffer_; }
    unsigned options() const { return options_; }
    int scaleMode() const { return scaleMode_; }
    int quarterTurns() const { return turns_; }
    bool mirroredHorizontally() const { return mirrorH_; }
    bool mirroredVertically() const { return mirrorV_; }

    void setBuffer(int buffer);
    // Placement and attribute bits; the fit bits change the scale mode only while it is
    // shrink, grow or stretch.
    void setOptions(unsigned options);
    void setScaleMode(int mode);
    void setRotation(int quarterTurns);
    void setMirror(bool vertical, bool on);
    void setScrollPosition(Point position);
    Point scrollPosition() const { return scroll_; }

    const ViewLayout& layout() const { return layout_; }
    // Where the picture lies in widget coordinates (empty before the header is known).
    QRect drawnRect() const;

    // Paints the part `area` (widget coordinates) of the view into `painter`, whose origin is
    // the widget's top-left corner.
    void paint(QPainter& painter, const QRect& area);

    // The palette the view shows its picture with on a display of 8 bits or fewer.
    std::shared_ptr<const Palette> palette();
    std::shared_ptr<const Raster> shownPicture() const override;

    // Bytes the rendering cache holds now.
    size_t cacheBytes() const;
    // Whether parts of what the view shows stand in for tiles still to come.
    bool waitingForTiles() const { return !provisional_.isEmpty(); }

    // Called when a view has painted the first picture (or part of it) of its buffer's
    // current definition; start-up measurements listen. An empty function removes it.
    static void setFirstPictureHook(std::function<void(QWidget* view)> hook);

    // The engine reported a change of the buffer.
    void bufferChanged();
    // The palette the view follows changed (common palette groups).
    void paletteChanged() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Source;
    struct CacheKey;

    ImageView(QWidget* window, QWidget* owner, int buffer);
    void relayout();
    void placeScrollBars();
    void scrollBarMoved();
    void wheelScroll(const QWheelEvent& wheel);
    void updateDisplayHint();
    // Tells the picture held in parts which of its tiles the view shows now (none: nothing).
    void showTiles(const std::shared_ptr<TiledPicture>& picture, const TileSpan& span);
    RenderRequest renderSpec() const;
    void noteInput(const QEvent* event);
    Source currentSource() const;
    void ensureCache(const QRect& visible, const Source& source);
    // Draws again the parts drawn from the overview whose tiles have come since.
    void redrawArrivedTiles(const Source& source);
    void renderInto(QImage& image, const QRect& imageArea, const QRect& area, const Source& source);
    QRect shownRectOfSourceRows(const Source& source, int rowBegin, int rowEnd) const;
    CacheKey keyFor(const Source& source);

    QPointer<QWidget> window_;
    QPointer<QWidget> owner_;
    int buffer_ = -1;
    unsigned options_ = 0;
    int scaleMode_ = kScaleShrink;
    int turns_ = 0;
    bool mirrorH_ = false;
    bool mirrorV_ = false;
    Point scroll_;
    ViewLayout layout_;
    ImageInfo info_;
    bool haveInfo_ = false;
    bool decoded_ = false;
    bool progressPaintPending_ = false;  // the next paint shows decoding progress
    // Whether a picture of the buffer's current definition has been painted: until then every
    // paint is the view's own start, never the user's.
    bool pictureShown_ = false;
    uint64_t generation_ = 0;  // the definition the view last heard of
    DisplayHint hint_;

    QScrollBar* horizontalBar_ = nullptr;
    QScrollBar* verticalBar_ = nullptr;

    QImage cache_;
    QRect cacheArea_;  // shown coordinates of the cache's top-left pixel and its size
    std::unique_ptr<CacheKey> cacheKey_;
    int cacheRowBegin_ = 0;
    int cacheRowEnd_ = 0;
    // Parts of the cache drawn from the overview for want of tiles, and the picture's count of
    // arrivals when they were.
    QRegion provisional_;
    uint64_t tilesSerial_ = 0;
    std::shared_ptr<TiledPicture> shownTiles_;  // the picture held in parts the view shows
    std::shared_ptr<const Palette> ownPalette_;
    const Raster* ownPaletteFor_ = nullptr;
};

}  // namespace oxim
