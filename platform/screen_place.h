// Where windows go on the screen.
#pragma once

class QWidget;

namespace oxplatform {

// Moves `window` so that it stands centred on the primary screen (top := (screen height -
// height) div 2, left likewise); nothing without a screen.
void centreOnScreen(QWidget* window);

}  // namespace oxplatform
