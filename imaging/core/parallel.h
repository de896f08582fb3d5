// Splitting a loop over a few threads, for per-row image work that is too short-lived to pay
// for starting threads each time.
#pragma once

#include <functional>

namespace oxim {

// How many threads parallelFor uses at most: the calling thread plus the pool's workers
// (hardware_concurrency in all, at least 1).
int parallelThreadCount();

// Calls body(begin, end) on consecutive, disjoint pieces that together cover [0, count), each
// piece at least `grain` long (but the last), and returns when every piece has run. Pieces run on
// the calling thread and on a persistent pool started on first use; with one piece, or one
// thread, everything runs on the caller.
//
// Threads: safe to call from any thread, concurrently, and from inside a body (nested calls):
// the caller always works through the pieces of its own call, so no call waits on a pool that
// is busy elsewhere. `body` runs concurrently with itself on different pieces and must not
// throw; it may be called from any of the pool's threads.
void parallelFor(int count, int grain, const std::function<void(int begin, int end)>& body);

}  // namespace oxim
