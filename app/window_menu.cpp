#include "window_menu.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionMenuItem>
#include <QWidgetAction>

#include "app/select_window_dialog.h"
#include "app/window_menu_access.h"

namespace oxapp {

namespace {

constexpr int kFixedItems = 3;
// What the menu's own frame takes of the screen around the columns.
constexpr int kMenuFrame = 16;
// No caption takes more than this share of the screen's width.
constexpr int kWidestCaptionShare = 3;

// The position of an item's access key in its caption (after a single "&"), or -1.
qsizetype accessKeyAt(const QString& caption) {
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&') continue;
        if (caption[i + 1] != u'&') return i + 1;
        ++i;
    }
    return -1;
}

QStyleOptionMenuItem itemOption(const QWidget* widget, const QAction* item) {
    QStyleOptionMenuItem option;
    option.initFrom(widget);
    option.menuItemType = QStyleOptionMenuItem::Normal;
    option.checkType = item->isCheckable() ? QStyleOptionMenuItem::NonExclusive
                                           : QStyleOptionMenuItem::NotCheckable;
    option.checked = item->isChecked();
    option.maxIconWidth = 0;
    option.reservedShortcutWidth = 0;
    return option;
}

}  // namespace

WindowMenu::WindowMenu(QMenu* menu, const oxprefs::DisplayStyle& style)
    : QObject(menu), menu_(menu), style_(style) {
    items_ = menu->actions();
    more_ = new QAction(QStringLiteral("&More Windows..."), this);
    more_->setObjectName("MoreWindows");
    connect(more_, &QAction::triggered, this, &WindowMenu::moreWindows);
    installWindowMenuAccess(menu);
    // The widget is laid out when the menu opens, for the screen it opens on, not for every
    // window that comes or goes.
    connect(menu_, &QMenu::aboutToShow, this, &WindowMenu::rebuild);
    // The open menu's keys come to the menu itself, or to the widget, which passes them on.
    menu_->installEventFilter(this);
    rebuild();
}

bool WindowMenu::isEntry(const QAction* item) const {
    return items_.indexOf(item) >= kFixedItems;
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
    itemsChanged();
    return entry;
}

QAction* WindowMenu::remove(int tag) {
    int found = -1;
    for (int i = kFixedItems; i < items_.size(); ++i)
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
    itemsChanged();
    last->deleteLater();
    return freed == last ? nullptr : freed;
}

void WindowMenu::itemsChanged() {
    // An open menu never shows an entry that has gone.
    if (menu_->isVisible())
        rebuild();
    else
        stale_ = true;
}

ColumnMenuWidget* WindowMenu::widget() {
    if (stale_) rebuild();
    return holder_ ? static_cast<ColumnMenuWidget*>(holder_->defaultWidget()) : nullptr;
}

void WindowMenu::rebuild() {
    stale_ = false;
    // The fixed items and the entries all show in the one widget, so that columns start at
    // the top of the menu.
    for (QAction* a : menu_->actions()) menu_->removeAction(a);
    if (holder_) holder_->deleteLater();
    const QScreen* screen = menu_->screen();
    const QSize room = screen ? screen->availableGeometry().size() : QSize(1024, 768);
    holder_ = new QWidgetAction(menu_);
    holder_->setDefaultWidget(new ColumnMenuWidget(items_, more_, *this, menu_, room));
    menu_->addAction(holder_);
}

void WindowMenu::moreWindows() {
    QStringList captions;
    QList<int> tags;
    int current = -1;
    for (int i = kFixedItems; i < items_.size(); ++i) {
        captions << items_[i]->text();
        tags << items_[i]->data().toInt();
        if (items_[i]->isChecked()) current = i - kFixedItems;
    }
    const std::optional<int> chosen =
        SelectWindowDialog::choose(captions, tags, current, style_, menu_->parentWidget());
    if (chosen && entryChosen) entryChosen(*chosen);
}

bool WindowMenu::eventFilter(QObject* watched, QEvent* event) {
    if (watched == menu_ && event->type() == QEvent::KeyPress) {
        if (ColumnMenuWidget* shown = widget();
            shown && shown->handleKey(static_cast<QKeyEvent*>(event)))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

// --- The widget ------------------------------------------------------------------------------

ColumnMenuWidget::ColumnMenuWidget(const QList<QAction*>& items, QAction* more,
                                   const WindowMenu& owner, QMenu* menu, QSize room)
    : owner_(owner), menu_(menu) {
    setObjectName("WindowMenuColumns");
    setMouseTracking(true);
    // The menu keeps the keyboard; its keys come here through the menu.
    setFocusPolicy(Qt::NoFocus);
    layoutItems(items, more, room);
    connect(menu, &QMenu::aboutToHide, this, [this] { setCurrent(-1); });
}

QString ColumnMenuWidget::paintedCaption(int index) const {
    const QAction* item = shown_.value(index);
    if (!item) return {};
    if (!owner_.isEntry(item)) return item->text();
    // An entry's caption is plain text; its number's first digit is its access key.
    QString caption = item->text();
    caption.replace(u'&', QStringLiteral("&&"));
    return u'&' + caption;
}

QChar ColumnMenuWidget::accessKey(int index) const {
    const QString caption = paintedCaption(index);
    const qsizetype at = accessKeyAt(caption);
    return at < 0 ? QChar() : caption[at];
}

QSize ColumnMenuWidget::itemSize(int index) const {
    const QFontMetrics metrics(font());
    QStyleOptionMenuItem option = itemOption(this, shown_[index]);
    option.text = paintedCaption(index);
    const int textWidth = std::min(metrics.horizontalAdvance(option.text), maxItemWidth_);
    const QSize text(textWidth + 2 * metrics.height(), metrics.height() + 6);
    return style()->sizeFromContents(QStyle::CT_MenuItem, &option, text, this);
}

void ColumnMenuWidget::layoutItems(const QList<QAction*>& items, QAction* more, QSize room) {
    maxItemWidth_ = std::max(room.width() / kWidestCaptionShare, 1);
    const int maxHeight = std::max(room.height() - kMenuFrame, 1);
    const int maxWidth = std::max(room.width() - kMenuFrame, 1);
    // Lays out the first `count` items, and `more` after them when it is given; answers the
    // width the columns take.
    auto place = [&](qsizetype count, bool withMore) {
        shown_ = items.mid(0, count);
        if (withMore) shown_.append(more);
        rects_.clear();
        int left = 0, y = 0, columnWidth = 0, height = 0;
        qsizetype columnStart = 0;
        auto endColumn = [&](qsizetype end) {
            for (qsizetype k = columnStart; k < end; ++k) rects_[k].setWidth(columnWidth);
            left += columnWidth;
            height = std::max(height, y);
            y = columnWidth = 0;
            columnStart = end;
        };
        for (qsizetype i = 0; i < shown_.size(); ++i) {
            const QSize size = itemSize(int(i));
            const bool full = y > 0 && y + size.height() > maxHeight;
            if (i > columnStart && (WindowMenu::startsColumn(int(i)) || full)) endColumn(i);
            rects_.append(QRect(left, y, size.width(), size.height()));
            y += size.height();
            columnWidth = std::max(columnWidth, size.width());
        }
        endColumn(shown_.size());
        size_ = QSize(left, height);
        return left;
    };
    // Every item when they fit; otherwise as many as fit with "More Windows..." after them.
    if (place(items.size(), false) > maxWidth) {
        qsizetype count = items.size() - 1;
        while (count > 0 && place(count, true) > maxWidth) --count;
    }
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

void ColumnMenuWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFontMetrics metrics(font());
    for (int i = 0; i < shown_.size(); ++i) {
        QAction* a = shown_[i];
        QStyleOptionMenuItem option = itemOption(this, a);
        option.rect = rects_[i];
        // A caption wider than its share of the screen loses its middle: the number and the
        // file name stay.
        option.text = metrics.elidedText(paintedCaption(i), Qt::ElideMiddle, maxItemWidth_,
                                         Qt::TextShowMnemonic);
        option.state = QStyle::State_None;
        if (a->isEnabled()) option.state |= QStyle::State_Enabled;
        if (i == current_) option.state |= QStyle::State_Selected;
        option.menuRect = rect();
        style()->drawControl(QStyle::CE_MenuItem, &option, &painter, this);
    }
}

void ColumnMenuWidget::setCurrent(int index) {
    if (index == current_) return;
    current_ = index;
    update();
    if (index < 0 || !menu_ || !QAccessible::isActive()) return;
    // Screen readers follow the highlight as they do in any menu.
    QAccessibleEvent focus(menu_, QAccessible::Focus);
    focus.setChild(index);
    QAccessible::updateAccessibility(&focus);
}

void ColumnMenuWidget::mouseMoveEvent(QMouseEvent* event) {
    setCurrent(itemAt(event->position().toPoint()));
}

void ColumnMenuWidget::leaveEvent(QEvent*) {
    setCurrent(-1);
}

void ColumnMenuWidget::mouseReleaseEvent(QMouseEvent* event) {
    const int index = itemAt(event->position().toPoint());
    if (index >= 0) choose(index);
}

void ColumnMenuWidget::keyPressEvent(QKeyEvent* event) {
    // The menu's own handling (through its event filter) decides; see WindowMenu.
    event->ignore();
}

void ColumnMenuWidget::choose(int index) {
    QAction* a = shown_.value(index);
    if (!a || !a->isEnabled()) return;
    // The menu closes first, as a menu does before running a command.
    if (menu_) menu_->hide();
    a->trigger();
}

void ColumnMenuWidget::moveCurrent(int step) {
    if (shown_.isEmpty()) return;
    const int n = int(shown_.size());
    setCurrent(current_ < 0 ? (step > 0 ? 0 : n - 1) : (current_ + step + n) % n);
}

// To the item at the same height in the next or previous column; false when there is none.
bool ColumnMenuWidget::moveAcross(int direction) {
    if (current_ < 0) return false;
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
    if (best < 0) return false;
    setCurrent(best);
    return true;
}

// One item with the key runs; several take the highlight in turn, as in any menu.
bool ColumnMenuWidget::chooseByKey(QChar key) {
    QList<int> matches;
    for (int i = 0; i < shown_.size(); ++i)
        if (accessKey(i).toLower() == key.toLower()) matches.append(i);
    if (matches.isEmpty()) return false;
    if (matches.size() == 1) {
        choose(matches.first());
        return true;
    }
    for (int i : matches)
        if (i > current_) {
            setCurrent(i);
            return true;
        }
    setCurrent(matches.first());
    return true;
}

bool ColumnMenuWidget::handleKey(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Down:
            moveCurrent(1);
            return true;
        case Qt::Key_Up:
            moveCurrent(-1);
            return true;
        case Qt::Key_Home:
            setCurrent(shown_.isEmpty() ? -1 : 0);
            return true;
        case Qt::Key_End:
            setCurrent(int(shown_.size()) - 1);
            return true;
        // Without a column there, the menu bar's next or previous menu opens.
        case Qt::Key_Right:
            return moveAcross(1);
        case Qt::Key_Left:
            return moveAcross(-1);
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (current_ >= 0) choose(current_);
            return true;
        default:
            break;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers & ~(Qt::AltModifier | Qt::ShiftModifier)) return false;
    const QString typed = event->text();
    return !typed.isEmpty() && typed[0].isPrint() && chooseByKey(typed[0]);
}

}  // namespace oxapp
