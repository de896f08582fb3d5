// Lists whose height is kept to a whole number of rows, so that no row shows cut in half.
// UI thread only.
#pragma once

class QFrame;

namespace oxplatform {

// The height nearest below `height` (at least one row) that holds whole rows of `rowHeight`
// inside a frame of `frame` pixels (top and bottom together).
int wholeRowsHeight(int height, int frame, int rowHeight);

// Makes `list`, whose rows are `rowHeight` high, as high as the whole rows it has room for.
// `sizing` is the list's own flag, set while it resizes, so that the resize it causes is not
// taken for another.
void keepWholeRows(QFrame& list, int rowHeight, bool& sizing);

}  // namespace oxplatform
