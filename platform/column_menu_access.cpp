/*
 * Describes a column menu to screen readers as a popup menu whose children are the actions shown,
 * although Qt itself sees one widget in one action. A factory registered with Qt makes the
 * interface for the menu or for its widget, and that interface hands out one for an action when
 * asked. They hold no copy of the layout: a query goes from the menu to its ColumnMenuColumns
 * child and on to the widget, so the answers follow the items as they change.
 */
#include "column_menu_access.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <mutex>

#include "platform/column_menu_widget.h"

namespace oxplatform {

namespace {

// ColumnMenu makes itself a child of its menu, and that child is what marks the menu as a column
// menu. The dynamic_cast crosses from QObject to the other base class; a plain menu answers null.
ColumnMenuColumns* columnMenuOf(const QMenu* menu) {
    if (!menu) return nullptr;
    for (QObject* child : menu->children())
        if (auto* columns = dynamic_cast<ColumnMenuColumns*>(child)) return columns;
    return nullptr;
}

// Asking for the widget lays it out first if the items changed while the menu was closed, so
// indexes taken from it match the current items. Null for a menu without columns.
ColumnMenuWidget* columnsOf(const QMenu* menu) {
    ColumnMenuColumns* columnMenu = columnMenuOf(menu);
    return columnMenu ? columnMenu->widget() : nullptr;
}

// One action as a menu item. It looks up its place on each query instead of storing it, since a
// new layout can move the item or leave it without a place.
class ColumnMenuItemAccess : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    ColumnMenuItemAccess(QMenu* menu, QAction* item) : menu_(menu), item_(item) {}

    bool isValid() const override { return menu_ && item_; }
    QObject* object() const override { return item_; }
    QWindow* window() const override { return menu_ ? menu_->windowHandle() : nullptr; }
    // The parent is the menu's interface even when the item was reached through the columns
    // widget.
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(menu_);
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::MenuItem; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text kind) const override {
        if (!isValid()) return {};
        switch (kind) {
            case QAccessible::Name:
                return readableCaption(item_);
            case QAccessible::Accelerator:
                return accelerator();
            default:
                return {};
        }
    }

    // Empty while the columns are hidden or when the item has no place in them. The widget's
    // coordinates become screen coordinates; only the corner is mapped, as the size stays the
    // same.
    QRect rect() const override {
        ColumnMenuWidget* columns = columnsOf(menu_);
        if (!columns || !columns->isVisible() || index() < 0) return {};
        const QRect place = columns->itemRect(index());
        return {columns->mapToGlobal(place.topLeft()), place.size()};
    }

    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) return s;
        s.focusable = true;
        // As any menu's items, they are out of sight while the menu is closed.
        if (!menu_->isVisible()) s.invisible = true;
        if (!item_->isEnabled()) s.disabled = true;
        if (item_->isCheckable()) {
            s.checkable = true;
            s.checked = item_->isChecked();
        }
        ColumnMenuWidget* columns = columnsOf(menu_);
        if (columns && menu_->isVisible() && columns->current() == index()) {
            s.focused = true;
            s.active = true;
        }
        return s;
    }

    // The cast to the action base must come before the conversion to void*: that base lies at
    // another address within the object, and Qt casts the result straight back to it.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    // Another action's name, or an item that has no place now, is ignored.
    void doAction(const QString& name) override {
        ColumnMenuWidget* columns = columnsOf(menu_);
        if (name == pressAction() && columns && index() >= 0) columns->choose(index());
    }
    QStringList keyBindingsForAction(const QString& name) const override {
        if (name != pressAction() || accelerator().isEmpty()) return {};
        return {accelerator()};
    }

  private:
    // The position among the items shown, which can differ from that in ColumnMenu::items(); -1
    // when the item has no place or the columns are gone.
    int index() const {
        ColumnMenuWidget* columns = columnsOf(menu_);
        return columns ? int(columns->shown().indexOf(item_)) : -1;
    }
    // Written as Qt writes the access keys of its own menus' items.
    QString accelerator() const {
        ColumnMenuWidget* columns = columnsOf(menu_);
        const QChar key = columns && index() >= 0 ? columns->accessKey(index()) : QChar();
        if (key.isNull()) return {};
        // Qt::Key uses the upper-case code for Latin letters, so an access key of 's' becomes
        // Qt::Key_S and is written as Alt+S in the platform's manner.
        return QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(key.toUpper().unicode())))
            .toString(QKeySequence::NativeText);
    }

    // These become null when the menu or the action is destroyed, which isValid reports to a
    // client still holding the interface.
    QPointer<QMenu> menu_;
    QPointer<QAction> item_;
};

// The one interface of each item, made when it is first asked for and kept by Qt until the
// item goes.
QAccessibleInterface* itemAccess(QMenu* menu, QAction* item) {
    // Registering files the interface under its action, so the next query finds it here and no
    // second one is made. The cast tells it from an interface of another kind, and accepts null.
    QAccessibleInterface* known = QAccessible::queryAccessibleInterface(item);
    if (dynamic_cast<ColumnMenuItemAccess*>(known)) return known;
    auto* made = new ColumnMenuItemAccess(menu, item);
    QAccessible::registerAccessibleInterface(made);
    return made;
}

// The menu, or the widget of its columns, as a popup menu whose children are the items shown.
class ColumnMenuAccess : public QAccessibleWidget {
  public:
    // `widget` is either the menu itself or its columns, while `menu` is the menu in both cases;
    // the two interfaces therefore list the same children.
    ColumnMenuAccess(QWidget* widget, QMenu* menu)
        : QAccessibleWidget(widget, QAccessible::PopupMenu), menu_(menu) {}

    int childCount() const override {
        ColumnMenuWidget* columns = columnsOf(menu_);
        return columns ? int(columns->shown().size()) : 0;
    }
    QAccessibleInterface* child(int index) const override {
        ColumnMenuWidget* columns = columnsOf(menu_);
        // childAt passes on what itemAt answers unchecked, so this range test also covers a point
        // that gives no valid index.
        if (!columns || index < 0 || index >= columns->shown().size()) return nullptr;
        return itemAccess(menu_, columns->shown()[index]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        ColumnMenuWidget* columns = columnsOf(menu_);
        if (!columns || !child) return -1;
        // Compared by action, not by interface pointer, so an interface that stands for the same
        // action is found too.
        return int(columns->shown().indexOf(qobject_cast<QAction*>(child->object())));
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        ColumnMenuWidget* columns = columnsOf(menu_);
        if (!columns || !columns->isVisible()) return nullptr;
        return child(columns->itemAt(columns->mapFromGlobal(QPoint(x, y))));
    }
    QAccessibleInterface* focusChild() const override {
        ColumnMenuWidget* columns = columnsOf(menu_);
        return columns && columns->current() >= 0 ? child(columns->current()) : nullptr;
    }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && menu_) return withoutAccessMark(menu_->title());
        return QAccessibleWidget::text(kind);
    }
    // The menu hangs from its item in the menu bar or in the menu it opens from, as Qt's own
    // menus do.
    QAccessibleInterface* parent() const override {
        // The columns widget keeps its ordinary widget parent; only the menu itself is traced to
        // the item that opens it.
        if (widget() != menu_ || !menu_) return QAccessibleWidget::parent();
        QAction* opener = menu_->menuAction();
        // An action can also sit in holders of other kinds, which are passed over. The opener's
        // position among the holder's actions serves as the child index: the third action of a
        // menu bar gives child(2). If no holder has such a child, the ordinary parent is answered.
        for (QObject* holder : opener->associatedObjects()) {
            auto* holderWidget = qobject_cast<QWidget*>(holder);
            if (!qobject_cast<QMenuBar*>(holder) && !qobject_cast<QMenu*>(holder)) continue;
            if (QAccessibleInterface* holderAccess = QAccessible::queryAccessibleInterface(holder))
                if (QAccessibleInterface* item =
                        holderAccess->child(int(holderWidget->actions().indexOf(opener))))
                    return item;
        }
        return QAccessibleWidget::parent();
    }

  private:
    QPointer<QMenu> menu_;
};

// Qt may offer any object here; null for the others, plain menus included, leaves them to Qt's own
// interfaces.
QAccessibleInterface* columnMenuFactory(const QString&, QObject* object) {
    if (auto* menu = qobject_cast<QMenu*>(object); menu && columnMenuOf(menu))
        return new ColumnMenuAccess(menu, menu);
    if (auto* columns = qobject_cast<ColumnMenuWidget*>(object))
        return new ColumnMenuAccess(columns, columns->menu());
    return nullptr;
}

}  // namespace

void installColumnMenuAccess(QMenu* menu) {
    // The factory serves the whole process, so it is installed once however many column menus are
    // made.
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(columnMenuFactory); });
    // An interface made for the menu before it became a column menu is a plain menu's.
    QAccessibleInterface* existing = QAccessible::queryAccessibleInterface(menu);
    // Qt keeps interfaces once made, so the plain one has to be dropped for the next query to
    // reach the factory.
    if (existing && !dynamic_cast<ColumnMenuAccess*>(existing))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
}

}  // namespace oxplatform
