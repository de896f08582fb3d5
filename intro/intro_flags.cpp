#include "intro_flags.h"

namespace oxintro {

bool IntroFirstTick = true;
bool IntroDone = false;

}  // namespace oxintro
