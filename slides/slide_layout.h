// Where the images of one slide stand in the player's client area: one fills it, two stand side
// by side, three are two side by side over one of full width, four form a 2 x 2 grid. The
// client is halved in whole pixels; the right-hand and lower cells take the odd pixel.
#pragma once

#include <QRect>
#include <QSize>
#include <array>

namespace oxslides {

// The cells of images 1 to 4 for `images` per slide (1 to 4); cells of positions without an
// image are empty.
std::array<QRect, 4> slideCells(int images, QSize client);

}  // namespace oxslides
