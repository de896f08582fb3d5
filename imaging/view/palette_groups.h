// Palettes of the views on a display of 8 bits or fewer. A window may be given a palette
// window: every view inside it then shows its picture with one palette optimized for all the
// pictures of the views that follow the same palette window, so that they do not fight over
// the display's colours. Views outside any group use their own picture's palette.
//
// UI thread only. Members join when they are made and leave before they go; the groups hold no
// member beyond that.
#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "core/dither.h"
#include "core/raster.h"

namespace oxim {

// A view as the palette groups see it: the widget it paints, the picture it shows, and a call
// when the palette it follows has changed.
class PaletteMember {
  public:
    virtual QWidget* window() const = 0;
    // The full picture, else the reduced one decoded first; nullptr before either.
    virtual std::shared_ptr<const Raster> shownPicture() const = 0;
    virtual void paletteChanged() = 0;

  protected:
    ~PaletteMember() = default;
};

// How a true-colour rendering is brought to a palette.
enum class PaletteMapping { Nearest, Ordered, ErrorDiffusion };

// Maps premultiplied ARGB32 pixels in place to `palette`; the dither pattern is anchored at
// (originX, originY), the area's place in the shown picture.
void mapToPalette(uint32_t* pixels, int width, int height, size_t stride, const Palette& palette,
                  PaletteMapping mapping, int originX, int originY);

// The colours of an image palette with their alpha made opaque.
std::vector<uint32_t> opaqueColours(const std::vector<uint32_t>& colours);

class PaletteGroups {
  public:
    static PaletteGroups& instance();

    void join(PaletteMember* member);
    void leave(PaletteMember* member);

    // Views inside `window` follow `paletteWindow`'s common palette; nullptr ends that.
    void setPaletteWindow(QWidget* window, QWidget* paletteWindow);
    // The common palette `member` follows, or nullptr when it is in no group.
    std::shared_ptr<const Palette> paletteFor(const PaletteMember* member);
    // A member's picture changed: the common palette is worked out again when next asked for.
    void memberChanged(const PaletteMember* member);

    // A number naming a palette, the same for the same palette object; 0 for none.
    int handle(const std::shared_ptr<const Palette>& palette);
    std::shared_ptr<const Palette> byHandle(int handle);

  private:
    QWidget* paletteWindowOf(const PaletteMember* member) const;

    std::vector<PaletteMember*> members_;
    QHash<QWidget*, QPointer<QWidget>> paletteWindows_;  // window -> its palette window
    struct Group {
        std::shared_ptr<const Palette> palette;
        bool stale = true;
    };
    QHash<QWidget*, Group> groups_;  // by palette window
    std::vector<std::pair<std::weak_ptr<const Palette>, int>> handles_;
    int nextHandle_ = 1;
};

}  // namespace oxim
