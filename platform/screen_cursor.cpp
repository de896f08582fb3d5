#include "screen_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace oxplatform {

// The cursor is one setting for the whole screen, not a stack: setting it busy twice and normal
// once gives the normal cursor. The application's override cursor is that setting; nothing else
// in the program overrides the cursor.

void setBusyCursor() {
    if (busyCursorShown()) return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void setNormalCursor() {
    if (!busyCursorShown()) return;
    QGuiApplication::restoreOverrideCursor();
}

bool busyCursorShown() {
    const QCursor* shown = QGuiApplication::overrideCursor();
    return shown && shown->shape() == Qt::WaitCursor;
}

}  // namespace oxplatform
