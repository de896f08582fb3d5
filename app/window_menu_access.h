// Screen readers see the Window menu's items as the menu's own: menu items with their captions,
// check marks and access keys, in the order and at the places its columns show them, each one
// pressed as a click presses it.
#pragma once

class QMenu;

namespace oxapp {

// Makes the accessible interface of `menu`, which a WindowMenu has just taken over, list the
// items of its columns.
void installWindowMenuAccess(QMenu* menu);

}  // namespace oxapp
