/*
 * Presents the Window menu to assistive technology through Qt's accessibility interfaces, since
 * its items are drawn by a ColumnMenuWidget. A factory gives the menu a WindowMenuAccess, which
 * hands out one WindowMenuItemAccess per shown item. Both look the column widget up afresh on each
 * call, so they follow the menu as windows come and go. Child numbers are places in the widget's
 * shown() list, not in WindowMenu::items(). installWindowMenuAccess has to run after the
 * WindowMenu has been made, because the factory knows the menu by that child object.
 */
#include "window_menu_access.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <mutex>

#include "app/window_menu.h"

namespace oxapp {

namespace {

// WindowMenu makes the QMenu its QObject parent, so a direct child of that type marks the Window
// menu. For other menus the answer is null, and the factory relies on that.
WindowMenu* windowMenuOf(const QMenu* menu) {
    return menu ? menu->findChild<WindowMenu*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

ColumnMenuWidget* columnsOf(const QMenu* menu) {
    WindowMenu* windowMenu = windowMenuOf(menu);
    return windowMenu ? windowMenu->widget() : nullptr;
}

// A caption as read out: without the "&" that marks its access key.
QString withoutAccessMark(const QString& caption) {
    QString out;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // Skipping the mark and copying the next character also handles a doubled one: "A && B" is
        // read as "A & B". A lone "&" at the very end has nothing to mark and is kept.
        if (caption[i] == u'&' && i + 1 < caption.size()) ++i;
        out += caption[i];
    }
    return out;
}

// Describes one item of the menu. Menu and item are held by QPointer, so an interface that
// outlives either of them becomes invalid instead of pointing at a deleted object.
class WindowMenuItemAccess : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    WindowMenuItemAccess(QMenu* menu, QAction* item) : menu_(menu), item_(item) {}

    bool isValid() const override { return menu_ && item_; }
    QObject* object() const override { return item_; }
    QWindow* window() const override { return menu_ ? menu_->windowHandle() : nullptr; }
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
            case QAccessible::Name: {
                // A window entry's caption is plain text with a path in it, where "&" is an
                // ordinary character and must be read out as it stands. Only the other captions
                // use it as a mark.
                const WindowMenu* windowMenu = windowMenuOf(menu_);
                return windowMenu && windowMenu->isEntry(item_) ? item_->text()
                                                                : withoutAccessMark(item_->text());
            }
            case QAccessible::Accelerator:
                return accelerator();
            default:
                return {};
        }
    }

    QRect rect() const override {
        ColumnMenuWidget* columns = columnsOf(menu_);
        // An item has a place on the screen only while the columns are visible and show it;
        // otherwise the rectangle is empty.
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

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        ColumnMenuWidget* columns = columnsOf(menu_);
        // Pressing goes through the widget's choose, with the item's place in the columns. An
        // unknown action name, or an item the columns do not show, does nothing.
        if (name == pressAction() && columns && index() >= 0) columns->choose(index());
    }
    QStringList keyBindingsForAction(const QString& name) const override {
        if (name != pressAction() || accelerator().isEmpty()) return {};
        return {accelerator()};
    }

  private:
    int index() const {
        ColumnMenuWidget* columns = columnsOf(menu_);
        // An item missing from the columns gives -1, which rect, doAction and accelerator test for
        // before they use the place.
        return columns ? int(columns->shown().indexOf(item_)) : -1;
    }
    // Written as Qt writes the access keys of its own menus' items.
    QString accelerator() const {
        ColumnMenuWidget* columns = columnsOf(menu_);
        const QChar key = columns && index() >= 0 ? columns->accessKey(index()) : QChar();
        if (key.isNull()) return {};
        // The key is made upper case because Qt's key codes for letters are those of the capitals.
        return QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(key.toUpper().unicode())))
            .toString(QKeySequence::NativeText);
    }

    QPointer<QMenu> menu_;
    QPointer<QAction> item_;
};

// The one interface of each item, made when it is first asked for and kept by Qt until the
// item goes.
QAccessibleInterface* itemAccess(QMenu* menu, QAction* item) {
    QAccessibleInterface* known = QAccessible::queryAccessibleInterface(item);
    // Any other kind of interface that Qt holds or makes for the action is not used; one of ours
    // is registered in its place.
    if (dynamic_cast<WindowMenuItemAccess*>(known)) return known;
    auto* made = new WindowMenuItemAccess(menu, item);
    // Registering hands the interface over to Qt, and later queries for the item find it. child,
    // childAt and focusChild thus answer the same object for the same item.
    QAccessible::registerAccessibleInterface(made);
    return made;
}

class WindowMenuAccess : public QAccessibleWidget {
  public:
    explicit WindowMenuAccess(QMenu* menu) : QAccessibleWidget(menu, QAccessible::PopupMenu) {}

    QMenu* menu() const { return static_cast<QMenu*>(widget()); }

    int childCount() const override {
        ColumnMenuWidget* columns = columnsOf(menu());
        return columns ? int(columns->shown().size()) : 0;
    }
    QAccessibleInterface* child(int index) const override {
        ColumnMenuWidget* columns = columnsOf(menu());
        if (!columns || index < 0 || index >= columns->shown().size()) return nullptr;
        return itemAccess(menu(), columns->shown()[index]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        ColumnMenuWidget* columns = columnsOf(menu());
        if (!columns || !child) return -1;
        // The cast gives null for an interface whose object is not an action, and the search then
        // ends in -1.
        return int(columns->shown().indexOf(qobject_cast<QAction*>(child->object())));
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        ColumnMenuWidget* columns = columnsOf(menu());
        if (!columns || !columns->isVisible()) return nullptr;
        // The point comes in screen coordinates and itemAt works in the widget's own. A place
        // outside the list becomes null through the range test in child.
        return child(columns->itemAt(columns->mapFromGlobal(QPoint(x, y))));
    }
    QAccessibleInterface* focusChild() const override {
        ColumnMenuWidget* columns = columnsOf(menu());
        return columns && columns->current() >= 0 ? child(columns->current()) : nullptr;
    }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) return withoutAccessMark(menu()->title());
        return QAccessibleWidget::text(kind);
    }
    // The menu hangs from its item in the menu bar, as Qt's own menus do.
    QAccessibleInterface* parent() const override {
        QAction* opener = menu()->menuAction();
        // The opener may belong to several objects, so the menu bar is searched for among them.
        // Its accessible children are taken to be in the order of its actions; without a match the
        // ordinary widget parent is the answer.
        for (QObject* holder : opener->associatedObjects())
            if (auto* bar = qobject_cast<QMenuBar*>(holder))
                if (QAccessibleInterface* barAccess = QAccessible::queryAccessibleInterface(bar))
                    if (QAccessibleInterface* item =
                            barAccess->child(int(bar->actions().indexOf(opener))))
                        return item;
        return QAccessibleWidget::parent();
    }
};

QAccessibleInterface* windowMenuFactory(const QString&, QObject* object) {
    auto* menu = qobject_cast<QMenu*>(object);
    // Null tells Qt that this factory does not handle the object, so other widgets and menus keep
    // their usual interfaces.
    return menu && windowMenuOf(menu) ? new WindowMenuAccess(menu) : nullptr;
}

}  // namespace

void installWindowMenuAccess(QMenu* menu) {
    static std::once_flag installed;
    // Factories are registered for the whole process, so a second frame must not add this one
    // again.
    std::call_once(installed, [] { QAccessible::installFactory(windowMenuFactory); });
    // An interface made for the menu before it became the Window menu is a plain menu's.
    QAccessibleInterface* existing = QAccessible::queryAccessibleInterface(menu);
    // Qt keeps an interface once it is made, so a plain one would go on being answered. After its
    // deletion the next query reaches the factory and gets a WindowMenuAccess.
    if (existing && !dynamic_cast<WindowMenuAccess*>(existing))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
}

}  // namespace oxapp
