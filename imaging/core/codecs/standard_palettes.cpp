/*
 * Builds display palettes as opaque colours, either picked from the CGA table or scaled up from
 * the few bits a colour that EGA and VGA hardware stores.
 */
#include "standard_palettes.h"

namespace oxim {

std::vector<uint32_t> cgaFourColours(CgaSet set, bool intense, unsigned background) {
    static constexpr std::array<std::array<unsigned, 3>, 3> kForegrounds = {{
        {2, 4, 6},  // green, red, brown
        {3, 5, 7},  // cyan, magenta, light grey
        {3, 4, 7},  // cyan, red, light grey
    }};
    // Light versions lie 8 entries further on, so brown 6 becomes yellow 14. The background is not
    // shifted.
    const unsigned light = intense ? 8 : 0;
    std::vector<uint32_t> palette = {kCgaColours[background & 15]};
    for (unsigned colour : kForegrounds[static_cast<size_t>(set)])
        palette.push_back(kCgaColours[colour + light]);
    return palette;
}

uint32_t egaColour(unsigned code) {
    auto channel = [code](int strong, int weak) {
        // Code 20 has bits 2 and 4 set: red gets 0xAA and green 0x55, which is CGA brown.
        return 0xAAu * ((code >> strong) & 1) + 0x55u * ((code >> weak) & 1);
    };
    return opaqueColour(channel(2, 5), channel(1, 4), channel(0, 3));
}

uint32_t vgaColour(unsigned red, unsigned green, unsigned blue) {
    // Bits above the sixth are dropped, and adding 31 rounds to the nearest level: 32 gives 130
    // and 63 gives 255.
    auto level = [](unsigned sixBit) { return ((sixBit & 63) * 255 + 31) / 63; };
    return opaqueColour(level(red), level(green), level(blue));
}

// The 16 CGA colours, 16 greys, then nine rings of 24 hues (three brightnesses, three
// saturations each), then 8 blacks.
std::vector<uint32_t> vgaDefaultPalette() {
    std::vector<uint32_t> palette(kCgaColours.begin(), kCgaColours.end());
    static const uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (uint8_t g : greys) palette.push_back(vgaColour(g, g, g));
    static const uint8_t rings[9][5] = {
        {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
        {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
        {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
    };
    for (const auto& level : rings) {
        // Around the hue circle from blue: one channel climbs or falls a level at a time.
        int rgb[3] = {0, 0, 4};
        // Each move is a channel and its direction. Six moves of four steps give 24 hues and bring
        // rgb back to blue, with each index staying within 0 to 4.
        const int moves[6][2] = {{0, +1}, {2, -1}, {1, +1}, {0, -1}, {2, +1}, {1, -1}};
        for (const auto& move : moves) {
            for (int step = 0; step < 4; ++step) {
                palette.push_back(vgaColour(level[rgb[0]], level[rgb[1]], level[rgb[2]]));
                rgb[move[0]] += move[1];
            }
        }
    }
    // 16 + 16 + 9 * 24 makes 248 entries, so this adds the last 8.
    palette.resize(256, kOpaqueBlack);
    return palette;
}

std::vector<uint32_t> greyRamp(int count, bool whiteFirst) {
    // Handled apart because the ramp divides by count - 1. A single grey is black even with
    // whiteFirst, and zero or less gives an empty palette.
    if (count <= 1) return std::vector<uint32_t>(count > 0 ? 1 : 0, kOpaqueBlack);
    std::vector<uint32_t> palette(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Half the divisor is added to round: a count of 4 gives 0, 85, 170 and 255.
        const auto v = static_cast<uint32_t>((i * 255 + (count - 1) / 2) / (count - 1));
        palette[static_cast<size_t>(whiteFirst ? count - 1 - i : i)] = opaqueColour(v, v, v);
    }
    return palette;
}

}  // namespace oxim
