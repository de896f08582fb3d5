// Palettes of the views on a display of 8 bits or fewer. A window may be given a palette
// window: every view inside it then shows its picture with one palette optimized for all the
// pictures of the views that follow the same palette window, so that they do not fight over
// the display's colours. Views outside any group use their own picture's palette.
#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "core/dither.h"

namespace oxim {

class ImageView;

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

    // Views inside `window` follow `paletteWindow`'s common palette; nullptr ends that.
    void setPaletteWindow(QWidget* window, QWidget* paletteWindow);
    // The common palette `view` follows, or nullptr when it is in no group.
    std::shared_ptr<const Palette> paletteFor(const ImageView* view);
    // A member's picture changed: the common palette is worked out again when next asked for.
    void memberChanged(const ImageView* view);

    // A number naming a palette, the same for the same palette object; 0 for none.
    int handle(const std::shared_ptr<const Palette>& palette);
    std::shared_ptr<const Palette> byHandle(int handle);

private:
    QWidget* paletteWindowOf(const ImageView* view) const;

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
