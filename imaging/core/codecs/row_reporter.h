// Tells a page sink which rows are final, a band at a time and not for every row, so that a
// codec only says where it is. Rows are counted in the order the file stores them: a top-down
// page's band grows from row 0 downwards, a bottom-up page's from its last row upwards.
#pragma once

#include "../codec.h"

namespace oxim {

class RowReporter {
  public:
    enum class Order { TopDown, BottomUp };
    static constexpr int kRowsPerReport = 16;

    RowReporter(PageSink& sink, int height, Order order = Order::TopDown,
                int rowsPerReport = kRowsPerReport);

    // The first `done` rows (in file order) of the current pass are final. They are reported
    // once `rowsPerReport` rows are new since the last report, or at once with `flush` when any
    // are. Answers false when the sink wants the decode to stop, as passDone and poll do.
    bool rowsDone(int done, bool flush = false);
    // The whole page is final for the current pass: reports it, even where the last band
    // reached the bottom already, and starts the next pass.
    bool passDone();
    // The rows that follow belong to the next pass, which starts again at its first row.
    void nextPass();
    // Work that makes no row final yet (a frame beneath the page's own): every `rowsPerReport`
    // calls, asks the sink with an empty band whether to go on.
    bool poll();

  private:
    bool report(int done);

    PageSink& sink_;
    int height_;
    Order order_;
    int rowsPerReport_;
    int pass_ = 0;
    int reported_ = 0;
    int polls_ = 0;
};

}  // namespace oxim
