#include "program.h"

namespace oxapp {

bool Program::filesWaiting() {
    std::lock_guard lock(PendingLock);
    return PendingFiles && !PendingFiles->isEmpty();
}

}  // namespace oxapp
