// The palettes PC display adapters start with, and grey ramps: what the older formats show when
// a file names a display mode or a palette number instead of its colours. Entries are
// 0xAARRGGBB, all opaque.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace oxim {

constexpr uint32_t opaqueColour(uint32_t red, uint32_t green, uint32_t blue) {
    return 0xFF000000u | (red << 16) | (green << 8) | blue;
}

constexpr uint32_t kOpaqueBlack = 0xFF000000u;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

// The CGA's sixteen colours, which are also the EGA's palette after a reset (6 is brown).
constexpr std::array<uint32_t, 16> kCgaColours = {
    0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA, 0xFFAA0000, 0xFFAA00AA, 0xFFAA5500, 0xFFAAAAAA,
    0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF, 0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF,
};

// Colours 1..3 of the CGA's four-colour modes; colour 0 is the background.
enum class CgaSet {
    GreenRedBrown,    // palette 0
    CyanMagentaGrey,  // palette 1
    CyanRedGrey,      // colour burst off
};

// The four colours of a CGA four-colour mode: `background` (0..15) and the set's three, the
// light ones when `intense`.
std::vector<uint32_t> cgaFourColours(CgaSet set, bool intense, unsigned background);

// An EGA colour register's 6 bits: 0..2 blue, green and red at two thirds, 3..5 the same at one
// third.
uint32_t egaColour(unsigned code);

// A VGA DAC entry of 6-bit levels.
uint32_t vgaColour(unsigned red, unsigned green, unsigned blue);

// The 256 colours a VGA loads for its 256-colour mode.
std::vector<uint32_t> vgaDefaultPalette();

// `count` greys evenly from black to white (from white to black when `whiteFirst`).
std::vector<uint32_t> greyRamp(int count, bool whiteFirst = false);

}  // namespace oxim
