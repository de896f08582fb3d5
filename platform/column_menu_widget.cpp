#include "column_menu_widget.h"

#include <QAccessible>
#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionMenuItem>

namespace oxplatform {

namespace {

constexpr const char* kPlainCaption = "oxplatform.plainCaption";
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

void setPlainCaption(QAction* item) {
    item->setProperty(kPlainCaption, true);
}

bool hasPlainCaption(const QAction* item) {
    return item->property(kPlainCaption).toBool();
}

QString withoutAccessMark(const QString& caption) {
    QString out;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size()) ++i;
        out += caption[i];
    }
    return out;
}

QString readableCaption(const QAction* item) {
    return hasPlainCaption(item) ? item->text() : withoutAccessMark(item->text());
}

ColumnMenuWidget::ColumnMenuWidget(QMenu* menu) : menu_(menu) {
    setObjectName("MenuColumns");
    setMouseTracking(true);
    // The menu keeps the keyboard; its keys come here through the menu.
    setFocusPolicy(Qt::NoFocus);
    connect(menu, &QMenu::aboutToHide, this, [this] { setCurrent(-1); });
}

QString ColumnMenuWidget::paintedCaption(int index) const {
    const QAction* item = shown_.value(index);
    return item ? paintedCaptionOf(item) : QString();
}

QString ColumnMenuWidget::paintedCaptionOf(const QAction* item) {
    if (!hasPlainCaption(item)) return item->text();
    QString caption = item->text();
    caption.replace(u'&', QStringLiteral("&&"));
    return u'&' + caption;
}

QChar ColumnMenuWidget::accessKey(int index) const {
    const QString caption = paintedCaption(index);
    const qsizetype at = accessKeyAt(caption);
    return at < 0 ? QChar() : caption[at];
}

QSize ColumnMenuWidget::itemSize(const QAction* item) const {
    const QFontMetrics metrics(font());
    QStyleOptionMenuItem option = itemOption(this, item);
    option.text = paintedCaptionOf(item);
    const int textWidth = std::min(metrics.horizontalAdvance(option.text), maxItemWidth_);
    const QSize text(textWidth + 2 * metrics.height(), metrics.height() + 6);
    return style()->sizeFromContents(QStyle::CT_MenuItem, &option, text, this);
}

void ColumnMenuWidget::layOut(const QList<QAction*>& items, QAction* more, QSize room) {
    items_ = items;
    current_ = -1;
    maxItemWidth_ = std::max(room.width() / kWidestCaptionShare, 1);
    const int maxHeight = std::max(room.height() - kMenuFrame, 1);
    const int maxWidth = std::max(room.width() - kMenuFrame, 1);
    QList<QSize> sizes;
    for (const QAction* item : items) sizes.append(itemSize(item));
    const QSize moreSize = itemSize(more);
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
            const QSize size = i < count ? sizes[i] : moreSize;
            const bool full = y > 0 && y + size.height() > maxHeight;
            if (i > columnStart && (startsColumn(int(i)) || full)) endColumn(i);
            rects_.append(QRect(left, y, size.width(), size.height()));
            y += size.height();
            columnWidth = std::max(columnWidth, size.width());
        }
        endColumn(shown_.size());
        size_ = QSize(left, height);
        return left;
    };
    // Every item when they fit; otherwise as many as fit with the "more" item after them, and
    // on a screen too narrow even for one of them, the "more" item alone.
    if (place(items.size(), false) > maxWidth) {
        qsizetype count = items.size() - 1;
        while (count > 0 && place(count, true) > maxWidth) --count;
        if (count == 0) place(0, true);
    }
    setFixedSize(size_);
    update();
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
        // A caption wider than its share of the screen loses its middle: a window's number and
        // its file name stay.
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
    // The menu's own handling (through its event filter) decides; see ColumnMenu.
    event->ignore();
}

void ColumnMenuWidget::choose(int index) {
    QAction* a = shown_.value(index);
    if (!a || !a->isEnabled()) return;
    if (menu_) {
        // The whole chain of menus closes first, as a menu does before running a command.
        QWidget* top = menu_;
        while (auto* parentMenu = qobject_cast<QMenu*>(top->parentWidget())) top = parentMenu;
        top->hide();
        menu_->hide();
    }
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
        // Without a column there, the menu bar's next or previous menu opens, or a submenu
        // closes back to the menu it hangs from.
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

}  // namespace oxplatform
