// Where windows go on the screen.
#pragma once

#include <Qt>

class QWidget;

namespace oxplatform {

// Moves `window` so that it stands centred on the primary screen (top := (screen height -
// height) div 2, left likewise); nothing without a screen.
void centreOnScreen(QWidget* window);

// The frame of a dialog with a border of the dialog kind: a title and a close box, no minimize
// or maximize box (the window manager is asked for no more); its size is fixed by the dialog.
inline constexpr Qt::WindowFlags kDialogBorder =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

}  // namespace oxplatform
