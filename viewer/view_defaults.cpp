/*
 * Applies one set of view settings to an image control, converting the plain alignment integers to
 * its types.
 */
#include "view_defaults.h"

#include "imaging/control/orvexv.h"

namespace oxviewer {

void giveViewDefaults(oxim::TOrvexV& view, const ViewDefaults& defaults) {
    view.setScale(defaults.scale);
    view.setAlignH(oxim::TIM_ALignH(defaults.alignH));
    view.setAlignV(oxim::TIM_AlignV(defaults.alignV));
    view.setAttributes(defaults.attributes);
}

}  // namespace oxviewer
