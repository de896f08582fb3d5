#include "palette_groups.h"

#include <algorithm>

#include "core/palette_optimizer.h"

namespace oxim {

std::vector<uint32_t> opaqueColours(const std::vector<uint32_t>& colours) {
    std::vector<uint32_t> out;
    out.reserve(colours.size());
    for (uint32_t c : colours) out.push_back(c | 0xFF000000u);
    return out;
}

void mapToPalette(uint32_t* pixels, int width, int height, size_t stride, const Palette& palette,
                  PaletteMapping mapping, int originX, int originY) {
    switch (mapping) {
        case PaletteMapping::Ordered:
            ditherToPalette(pixels, width, height, stride, palette, DitherMethod::Ordered, originX,
                            originY);
            return;
        case PaletteMapping::ErrorDiffusion:
            ditherToPalette(pixels, width, height, stride, palette, DitherMethod::ErrorDiffusion,
                            originX, originY);
            return;
        case PaletteMapping::Nearest:
            break;
    }
    // Without dithering each opaque pixel takes its nearest palette colour, as an 8-bit display
    // shows a true-colour picture.
    for (int y = 0; y < height; ++y) {
        uint32_t* row = pixels + size_t(y) * stride;
        for (int x = 0; x < width; ++x) {
            const uint32_t p = row[x];
            if ((p >> 24) != 0xFF) continue;
            row[x] =
                palette.opaque(palette.nearestIndex((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
        }
    }
}

PaletteGroups& PaletteGroups::instance() {
    static PaletteGroups groups;
    return groups;
}

void PaletteGroups::join(PaletteMember* member) {
    members_.push_back(member);
}

void PaletteGroups::leave(PaletteMember* member) {
    members_.erase(std::remove(members_.begin(), members_.end(), member), members_.end());
}

void PaletteGroups::setPaletteWindow(QWidget* window, QWidget* paletteWindow) {
    if (!window) return;
    if (QWidget* old = paletteWindows_.value(window)) groups_[old].stale = true;
    if (paletteWindow) {
        // A window that goes away leaves no entry behind for a later one at its address.
        if (!paletteWindows_.contains(window))
            QObject::connect(window, &QObject::destroyed, [this, window] {
                if (QWidget* old = paletteWindows_.value(window)) groups_[old].stale = true;
                paletteWindows_.remove(window);
            });
        if (!groups_.contains(paletteWindow))
            QObject::connect(paletteWindow, &QObject::destroyed,
                             [this, paletteWindow] { groups_.remove(paletteWindow); });
        paletteWindows_.insert(window, paletteWindow);
        groups_[paletteWindow].stale = true;
    } else {
        paletteWindows_.remove(window);
    }
    // Every view inside the window shows with its new palette.
    for (PaletteMember* member : members_)
        if (window == member->window() || window->isAncestorOf(member->window()))
            member->paletteChanged();
}

QWidget* PaletteGroups::paletteWindowOf(const PaletteMember* member) const {
    for (QWidget* w = member->window(); w; w = w->parentWidget())
        if (auto it = paletteWindows_.find(w); it != paletteWindows_.end() && it.value())
            return it.value();
    return nullptr;
}

std::shared_ptr<const Palette> PaletteGroups::paletteFor(const PaletteMember* member) {
    QWidget* paletteWindow = paletteWindowOf(member);
    if (!paletteWindow) return nullptr;
    Group& group = groups_[paletteWindow];
    if (group.stale || !group.palette) {
        ColourHistogram histogram;
        for (const PaletteMember* other : members_) {
            if (paletteWindowOf(other) != paletteWindow) continue;
            if (const auto picture = other->shownPicture()) histogram.add(*picture, 32768);
        }
        std::vector<uint32_t> colours = histogram.optimizedPalette(256);
        group.palette = colours.empty() ? Palette::standard()
                                        : std::make_shared<const Palette>(std::move(colours));
        group.stale = false;
    }
    return group.palette;
}

void PaletteGroups::memberChanged(const PaletteMember* member) {
    QWidget* paletteWindow = paletteWindowOf(member);
    if (!paletteWindow) return;
    groups_[paletteWindow].stale = true;
    for (PaletteMember* other : members_)
        if (other != member && paletteWindowOf(other) == paletteWindow) other->paletteChanged();
}

int PaletteGroups::handle(const std::shared_ptr<const Palette>& palette) {
    if (!palette) return 0;
    for (auto it = handles_.begin(); it != handles_.end();) {
        auto held = it->first.lock();
        if (!held) {
            it = handles_.erase(it);
            continue;
        }
        if (held == palette) return it->second;
        ++it;
    }
    handles_.emplace_back(palette, nextHandle_);
    return nextHandle_++;
}

std::shared_ptr<const Palette> PaletteGroups::byHandle(int handle) {
    for (const auto& [palette, number] : handles_)
        if (number == handle) return palette.lock();
    return nullptr;
}

}  // namespace oxim
