/*
 * Turns a codec's running count of finished rows into bands for the sink, each reaching from the
 * first stored row of the pass to the newest.
 */
#include "row_reporter.h"

#include <algorithm>

namespace oxim {

RowReporter::RowReporter(PageSink& sink, int height, Order order, int rowsPerReport)
    : sink_(sink), height_(height), order_(order), rowsPerReport_(std::max(1, rowsPerReport)) {}

bool RowReporter::rowsDone(int done, bool flush) {
    done = std::min(done, height_);
    // A repeated or lower count reports nothing and answers true.
    if (done <= reported_ || (!flush && done - reported_ < rowsPerReport_)) return true;
    return report(done);
}

bool RowReporter::passDone() {
    const bool more = report(height_);
    nextPass();
    return more;
}

void RowReporter::nextPass() {
    ++pass_;
    reported_ = 0;
}

bool RowReporter::poll() {
    return ++polls_ % rowsPerReport_ != 0 || sink_.progress(0, 0, 0);
}

bool RowReporter::report(int done) {
    reported_ = done;
    if (order_ == Order::TopDown) return sink_.progress(pass_, 0, done);
    // With height 100 and 16 rows done, the band is 84 to 100.
    return sink_.progress(pass_, height_ - done, height_);
}

}  // namespace oxim
