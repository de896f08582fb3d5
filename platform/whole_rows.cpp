#include "whole_rows.h"

#include <QFrame>
#include <algorithm>

namespace oxplatform {

int wholeRowsHeight(int height, int frame, int rowHeight) {
    if (rowHeight <= 0) return height;
    const int rows = std::max(1, (height - frame) / rowHeight);
    return rows * rowHeight + frame;
}

void keepWholeRows(QFrame& list, int rowHeight, bool& sizing) {
    if (sizing) return;
    const int wanted = wholeRowsHeight(list.height(), 2 * list.frameWidth(), rowHeight);
    if (wanted == list.height()) return;
    sizing = true;
    list.resize(list.width(), wanted);
    sizing = false;
}

}  // namespace oxplatform
