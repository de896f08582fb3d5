#include "column_menu.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionMenuItem>

namespace oxplatform {

namespace {

QString withoutAccessKey(QString caption) {
    for (int i = 0; i < caption.size(); ++i)
        if (caption[i] == u'&') caption.remove(i, 1);  // "&&" keeps one
    return caption;
}

// One item of the widget as a screen reader sees it: a menu item that can be pressed.
class ColumnMenuItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    ColumnMenuItemAccessible(ColumnMenuWidget* menu, int index) : menu_(menu), index_(index) {}

    bool isValid() const override { return menu_ && index_ < menu_->items().size(); }
    QObject* object() const override { return isValid() ? menu_->items()[index_] : nullptr; }
    QWindow* window() const override { return menu_ ? menu_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return menu_ ? QAccessible::queryAccessibleInterface(menu_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        if (!isValid() || t != QAccessible::Name) return QString();
        return withoutAccessKey(menu_->items()[index_]->text());
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return QRect();
        const QRect r = menu_->itemRect(index_);
        return QRect(menu_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::MenuItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const QAction* a = menu_->items()[index_];
        s.focusable = true;
        s.focused = menu_->current() == index_;
        s.disabled = !a->isEnabled();
        s.checkable = a->isCheckable();
        s.checked = a->isChecked();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && isValid()) menu_->choose(index_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

  private:
    QPointer<ColumnMenuWidget> menu_;
    int index_;
};

// The widget as a popup menu whose children are its items.
class ColumnMenuAccessible : public QAccessibleWidget {
  public:
    explicit ColumnMenuAccessible(ColumnMenuWidget* menu)
        : QAccessibleWidget(menu, QAccessible::PopupMenu) {}
    ~ColumnMenuAccessible() override {
        for (QAccessible::Id id : itemIds_) QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return int(menu()->items().size()); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        while (itemIds_.size() <= index) {
            auto* item = new ColumnMenuItemAccessible(menu(), int(itemIds_.size()));
            itemIds_.append(QAccessible::registerAccessibleInterface(item));
        }
        return QAccessible::accessibleInterface(itemIds_[index]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int i = 0; i < itemIds_.size(); ++i)
            if (QAccessible::accessibleInterface(itemIds_[i]) == child) return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i)
            if (child(i)->rect().contains(x, y)) return child(i);
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override { return child(menu()->current()); }

  private:
    ColumnMenuWidget* menu() const { return static_cast<ColumnMenuWidget*>(widget()); }
    mutable QList<QAccessible::Id> itemIds_;
};

QAccessibleInterface* columnMenuAccessible(const QString&, QObject* object) {
    if (auto* menu = qobject_cast<ColumnMenuWidget*>(object)) return new ColumnMenuAccessible(menu);
    return nullptr;
}

}  // namespace

ColumnMenuWidget::ColumnMenuWidget(const QList<QAction*>& items, QMenu* menu)
    : items_(items), menu_(menu) {
    static const bool accessible = (QAccessible::installFactory(columnMenuAccessible), true);
    (void)accessible;
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    layoutItems();
    connect(menu, &QMenu::aboutToShow, this, [this] {
        current_ = -1;
        setFocus();
    });
}

ColumnMenuWidget::~ColumnMenuWidget() = default;

void ColumnMenuWidget::layoutItems() {
    rects_.clear();
    const QFontMetrics metrics(font());
    QStyleOptionMenuItem option;
    option.initFrom(this);
    auto sizeOf = [&](QAction* a) {
        option.text = a->text();
        const QSize text(metrics.horizontalAdvance(a->text()) + 2 * metrics.height(),
                         metrics.height() + 6);
        return style()->sizeFromContents(QStyle::CT_MenuItem, &option, text, this);
    };
    int columnLeft = 0, y = 0, columnWidth = 0, height = 0, start = 0;
    for (int i = 0; i <= items_.size(); ++i) {
        const bool endOfColumn = i == items_.size() || startsColumn(i);
        if (endOfColumn && i > start) {
            for (int k = start; k < i; ++k) rects_[k].setWidth(columnWidth);
            columnLeft += columnWidth;
            height = std::max(height, y);
            y = 0;
            columnWidth = 0;
            start = i;
        }
        if (i == items_.size()) break;
        const QSize size = sizeOf(items_[i]);
        rects_.append(QRect(columnLeft, y, size.width(), size.height()));
        y += size.height();
        columnWidth = std::max(columnWidth, size.width());
    }
    size_ = QSize(columnLeft, std::max(height, y));
    setFixedSize(size_);
}

QSize ColumnMenuWidget::sizeHint() const {
    return size_;
}

QRect ColumnMenuWidget::itemRect(int index) const {
    return rects_.value(index);
}

int ColumnMenuWidget::itemAt(const QPoint& point) const {
    for (int i = 0; i < rects_.size(); ++i)
        if (rects_[i].contains(point)) return i;
    return -1;
}

void ColumnMenuWidget::setCurrent(int index) {
    if (index == current_) return;
    current_ = index;
    update();
    if (current_ >= 0 && QAccessible::isActive()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(current_);
        QAccessible::updateAccessibility(&focus);
    }
}

void ColumnMenuWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    for (int i = 0; i < items_.size(); ++i) {
        QAction* a = items_[i];
        QStyleOptionMenuItem option;
        option.initFrom(this);
        option.rect = rects_[i];
        option.text = a->text();
        option.menuItemType = QStyleOptionMenuItem::Normal;
        option.checkType = a->isCheckable() ? QStyleOptionMenuItem::NonExclusive
                                            : QStyleOptionMenuItem::NotCheckable;
        option.checked = a->isChecked();
        option.maxIconWidth = 0;
        option.reservedShortcutWidth = 0;
        option.state = QStyle::State_None;
        if (a->isEnabled()) option.state |= QStyle::State_Enabled;
        if (i == current_) option.state |= QStyle::State_Selected;
        option.menuRect = rect();
        style()->drawControl(QStyle::CE_MenuItem, &option, &painter, this);
    }
}

void ColumnMenuWidget::mouseMoveEvent(QMouseEvent* event) {
    setCurrent(itemAt(event->position().toPoint()));
}

void ColumnMenuWidget::leaveEvent(QEvent*) {
    current_ = -1;
    update();
}

void ColumnMenuWidget::mouseReleaseEvent(QMouseEvent* event) {
    const int index = itemAt(event->position().toPoint());
    if (index >= 0) choose(index);
}

void ColumnMenuWidget::choose(int index) {
    QAction* a = items_.value(index);
    if (!a || !a->isEnabled()) return;
    if (menu_) {
        // Close the whole menu chain first, as a menu does before running a command.
        QWidget* top = menu_;
        while (auto* parentMenu = qobject_cast<QMenu*>(top->parentWidget())) top = parentMenu;
        top->hide();
        menu_->hide();
    }
    a->trigger();
}

void ColumnMenuWidget::moveCurrent(int step) {
    if (items_.isEmpty()) return;
    const int count = int(items_.size());
    setCurrent(current_ < 0 ? (step > 0 ? 0 : count - 1) : (current_ + step + count) % count);
}

int ColumnMenuWidget::besideCurrent(int direction) const {
    // Across a column: the item at the same height in the next or previous column.
    const QRect here = rects_[current_];
    int best = -1;
    for (int i = 0; i < rects_.size(); ++i) {
        const QRect r = rects_[i];
        const bool beside = direction > 0 ? r.left() >= here.right() : r.right() <= here.left();
        if (!beside || r.top() > here.center().y() || r.bottom() < here.center().y()) continue;
        if (best < 0 ||
            std::abs(r.left() - here.left()) < std::abs(rects_[best].left() - here.left()))
            best = i;
    }
    return best;
}

void ColumnMenuWidget::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Down:
            moveCurrent(1);
            return;
        case Qt::Key_Up:
            moveCurrent(-1);
            return;
        case Qt::Key_Right:
        case Qt::Key_Left: {
            if (current_ < 0) break;
            const int best = besideCurrent(event->key() == Qt::Key_Right ? 1 : -1);
            if (best >= 0) {
                setCurrent(best);
                return;
            }
            break;  // leave it to the menu bar: the next or previous menu
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (current_ >= 0) choose(current_);
            return;
        default: {
            // An access key: the letter after "&" in an item's caption.
            const QString typed = event->text().toLower();
            if (typed.isEmpty()) break;
            for (int i = 0; i < items_.size(); ++i) {
                const QString caption = items_[i]->text();
                const int amp = caption.indexOf('&');
                if (amp >= 0 && amp + 1 < caption.size() &&
                    caption.mid(amp + 1, 1).toLower() == typed) {
                    choose(i);
                    return;
                }
            }
            break;
        }
    }
    QWidget::keyPressEvent(event);
}

}  // namespace oxplatform
