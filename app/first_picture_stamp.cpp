/*
 * Sets a hook that reports the time to the first picture; without the environment variable no hook
 * is set.
 */
#include "first_picture_stamp.h"

#include <QWidget>
#include <QtGlobal>
#include <cstdio>

#include "im_api.h"

namespace oxapp {

void stampFirstPictureWhenAsked(std::chrono::steady_clock::time_point started) {
    if (!qEnvironmentVariableIsSet("OXVIEW_TIME_STAMPS")) return;
    // The lambda is mutable because it keeps stamped in its own capture, which limits the output
    // to one line.
    IM_SetFirstPictureHook([started, stamped = false](QWidget* view) mutable {
        if (stamped) return;
        stamped = true;
        const std::chrono::duration<double, std::milli> after =
            std::chrono::steady_clock::now() - started;
        std::fprintf(stderr, "oxview: first picture %.1f ms after start, view %d x %d\n",
                     after.count(), view->width(), view->height());
        std::fflush(stderr);
    });
}

}  // namespace oxapp
