// The main frame's menu bar as data: every menu and item in order, with its caption, shortcut,
// Tag, hint and initial state. The frame builds its menus from this table and binds handlers
// to the items by name.
#pragma once

#include <vector>

namespace oxapp {

enum MenuFlag : unsigned {
    kMenu = 1,  // a (sub)menu rather than an item
    kCheckable = 2,
    kChecked = 4,
    kDisabled = 8,
};

struct MenuRow {
    const char* parent;    // the menu it belongs to; "" for the menu bar
    const char* name;      // the object name windows find it by
    const char* caption;   // with "&" before the access key
    const char* shortcut;  // a QKeySequence text, or ""
    int tag;
    const char* hint;  // shown in the frame's caption while highlighted, or ""
    unsigned flags;
};

const std::vector<MenuRow>& frameMenuRows();

}  // namespace oxapp
