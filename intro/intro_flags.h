// Flags of the intro splash that the whole program reads. They live on the user-interface
// thread; nothing else touches them.
#pragma once

namespace oxintro {

// True at program start; the intro's first timer tick clears it for good.
extern bool IntroFirstTick;
// False at program start; set when the intro closes. The frame opens waiting files only once
// it is set.
extern bool IntroDone;

}  // namespace oxintro
