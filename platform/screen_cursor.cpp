#include "screen_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace oxplatform {

namespace {
// The cursor is one setting for the whole screen, not a stack: setting it busy twice and
// normal once gives the normal cursor.
bool busy = false;
}  // namespace

void setBusyCursor() {
    if (busy) return;
    busy = true;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void setNormalCursor() {
    if (!busy) return;
    busy = false;
    QGuiApplication::restoreOverrideCursor();
}

bool busyCursorShown() {
    return busy;
}

}  // namespace oxplatform
