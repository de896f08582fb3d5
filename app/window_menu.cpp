#include "window_menu.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionMenuItem>
#include <QWidgetAction>

namespace oxapp {

WindowMenu::WindowMenu(QMenu* menu) : QObject(menu), menu_(menu) {
    items_ = menu->actions();
    // The widget is laid out when the menu opens, not for every window that comes or goes.
    connect(menu_, &QMenu::aboutToShow, this, [this] {
        if (stale_) rebuild();
    });
    rebuild();
}

QAction* WindowMenu::append(const QString& path, int tag, bool checked) {
    auto* entry = new QAction(this);
    items_.append(entry);
    const int n = int(items_.size());
    entry->setText(QString::number(n - 3) + " " + path);
    entry->setData(tag);
    entry->setCheckable(true);
    entry->setChecked(checked);
    connect(entry, &QAction::triggered, this, [this, entry] {
        if (entryChosen) entryChosen(entry->data().toInt());
    });
    stale_ = true;
    return entry;
}

QAction* WindowMenu::remove(int tag) {
    int found = -1;
    for (int i = 3; i < items_.size(); ++i)
        if (items_[i]->data().toInt() == tag) {
            found = i;
            break;
        }
    if (found < 0) return nullptr;
    QAction* last = items_.last();
    QAction* freed = items_[found];
    const QString lastCaption = last->text();
    freed->setText(QString::number(found - 2) + lastCaption.mid(lastCaption.indexOf(' ')));
    freed->setData(last->data());
    freed->setChecked(last->isChecked());
    items_.removeLast();
    last->deleteLater();
    stale_ = true;
    return freed == last ? nullptr : freed;
}

void WindowMenu::rebuild() {
    stale_ = false;
    // The fixed items and the entries all show in the one widget, so that columns start at
    // the top of the menu.
    for (QAction* a : menu_->actions()) menu_->removeAction(a);
    if (holder_) holder_->deleteLater();
    holder_ = new QWidgetAction(menu_);
    holder_->setDefaultWidget(new ColumnMenuWidget(items_, menu_));
    menu_->addAction(holder_);
}

// --- The widget ------------------------------------------------------------------------------

ColumnMenuWidget::ColumnMenuWidget(const QList<QAction*>& items, QMenu* menu)
    : items_(items), menu_(menu) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    layoutItems();
    connect(menu, &QMenu::aboutToShow, this, [this] {
        current_ = -1;
        setFocus();
    });
}

void ColumnMenuWidget::layoutItems() {
    rects_.clear();
    const QFontMetrics metrics(font());
    QStyleOptionMenuItem option;
    option.initFrom(this);
    int columnLeft = 0, y = 0, columnWidth = 0, height = 0;
    auto widthOf = [&](QAction* a) {
        option.text = a->text();
        const QSize text(metrics.horizontalAdvance(a->text()) + 2 * metrics.height(), metrics.height() + 6);
        return style()->sizeFromContents(QStyle::CT_MenuItem, &option, text, this);
    };
    QList<int> columnStarts;
    for (int i = 0; i < items_.size(); ++i) {
        if (WindowMenu::startsColumn(i)) {
            columnStarts.append(i);
        }
    }
    int start = 0;
    for (int i = 0; i <= items_.size(); ++i) {
        const bool endOfColumn = i == items_.size() || WindowMenu::startsColumn(i);
        if (endOfColumn && i > start) {
            for (int k = start; k < i; ++k) rects_[k].setWidth(columnWidth);
            columnLeft += columnWidth;
            height = std::max(height, y);
            y = 0;
            columnWidth = 0;
            start = i;
        }
        if (i == items_.size()) break;
        const QSize size = widthOf(items_[i]);
        rects_.append(QRect(columnLeft, y, size.width(), size.height()));
        y += size.height();
        columnWidth = std::max(columnWidth, size.width());
    }
    size_ = QSize(columnLeft, std::max(height, y));
    setFixedSize(size_);
}

QSize ColumnMenuWidget::sizeHint() const { return size_; }

QRect ColumnMenuWidget::itemRect(int index) const { return rects_.value(index); }

int ColumnMenuWidget::itemAt(const QPoint& point) const {
    for (int i = 0; i < rects_.size(); ++i)
        if (rects_[i].contains(point)) return i;
    return -1;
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
    const int index = itemAt(event->position().toPoint());
    if (index != current_) {
        current_ = index;
        update();
    }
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
        menu_->hide();
    }
    a->trigger();
}

void ColumnMenuWidget::moveCurrent(int step) {
    if (items_.isEmpty()) return;
    current_ = current_ < 0 ? (step > 0 ? 0 : int(items_.size()) - 1)
                            : (current_ + step + int(items_.size())) % int(items_.size());
    update();
}

void ColumnMenuWidget::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Down: moveCurrent(1); return;
        case Qt::Key_Up: moveCurrent(-1); return;
        case Qt::Key_Right:
        case Qt::Key_Left: {
            // Across a column: the item at the same height in the next or previous column.
            if (current_ < 0) break;
            const QRect here = rects_[current_];
            const int direction = event->key() == Qt::Key_Right ? 1 : -1;
            int best = -1;
            for (int i = 0; i < rects_.size(); ++i) {
                const QRect r = rects_[i];
                const bool beside = direction > 0 ? r.left() >= here.right() : r.right() <= here.left();
                if (!beside || r.top() > here.center().y() || r.bottom() < here.center().y()) continue;
                if (best < 0 || std::abs(r.left() - here.left()) < std::abs(rects_[best].left() - here.left()))
                    best = i;
            }
            if (best >= 0) {
                current_ = best;
                update();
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
                if (amp >= 0 && amp + 1 < caption.size() && caption.mid(amp + 1, 1).toLower() == typed) {
                    choose(i);
                    return;
                }
            }
            break;
        }
    }
    QWidget::keyPressEvent(event);
}

}  // namespace oxapp
