// The intro splash's two program-wide flags. The Program holds them; the intro is handed them
// and the frame reads IntroDone. User-interface thread only.
#pragma once

namespace oxintro {

struct IntroFlags {
    // True at program start; the intro's first timer tick clears it for good.
    bool IntroFirstTick = true;
    // False at program start; set when the intro closes. The frame opens waiting files only once
    // it is set.
    bool IntroDone = false;
};

}  // namespace oxintro
