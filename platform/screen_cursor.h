// The program's screen cursor: the normal one, or the busy cursor while a long step runs. Long
// steps set it busy; the next tick of the window's timer puts the normal one back. UI thread.
#pragma once

namespace oxplatform {

// Shows the busy cursor over every window of the program until setNormalCursor.
void setBusyCursor();
void setNormalCursor();
bool busyCursorShown();

}  // namespace oxplatform
