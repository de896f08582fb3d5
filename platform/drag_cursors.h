// The pictures a drag of files shows: the stack of pages that follows the pointer while several
// files are dragged, and the cross that stands for a copy. Drawn in code, UI thread only.
#pragma once

#include <QPixmap>

namespace oxplatform {

QPixmap multipleFilesPixmap();
// Drawn about its centre, where the pointer points.
QPixmap crossCursorPixmap();

}  // namespace oxplatform
