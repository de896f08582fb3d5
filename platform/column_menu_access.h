// Screen readers see a column menu's items as the menu's own: menu items with their captions,
// check marks and access keys, in the order and at the places its columns show them, each one
// pressed as a click presses it.
#pragma once

class QMenu;

namespace oxplatform {

class ColumnMenuWidget;

// What the accessible interfaces read of a column menu, found among its menu's children.
class ColumnMenuColumns {
  public:
    // The widget that shows the items, laid out for the items as they are now.
    virtual ColumnMenuWidget* widget() = 0;

  protected:
    ~ColumnMenuColumns() = default;
};

// Makes the accessible interface of `menu`, which a column menu has just taken over, list the
// items of its columns. The columns widget itself reads the same way.
void installColumnMenuAccess(QMenu* menu);

}  // namespace oxplatform
