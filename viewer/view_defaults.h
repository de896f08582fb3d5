// The view defaults that every new image view takes: image windows, the browse windows' preview
// and the slide show's views. The frame makes them from the settings (viewDefaults in
// app/settings.h) and hands them to each window it makes.
#pragma once

namespace oxim {
class TOrvexV;
}

namespace oxviewer {

// The settings Scaling, AlignH and AlignV, and the attribute byte of DefaultAttributes.
struct ViewDefaults {
    int scale = 0;
    int alignH = 0;
    int alignV = 0;
    unsigned char attributes = 31;
};

// Gives `view` the scale, the alignments and the attributes of `defaults`.
void giveViewDefaults(oxim::TOrvexV& view, const ViewDefaults& defaults);

}  // namespace oxviewer
