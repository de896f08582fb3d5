#include "column_menu.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QWidgetAction>

#include "platform/select_entry_dialog.h"

namespace oxplatform {

ColumnMenu::ColumnMenu(QMenu* menu, const QList<QAction*>& items, ColumnMenuMore more)
    : QObject(menu), menu_(menu), items_(items), more_(std::move(more)) {
    moreItem_ = new QAction(more_.caption, this);
    moreItem_->setObjectName(more_.name);
    connect(moreItem_, &QAction::triggered, this, &ColumnMenu::listEveryEntry);
    holder_ = new QWidgetAction(this);
    widget_ = new ColumnMenuWidget(menu);
    holder_->setDefaultWidget(widget_);
    installColumnMenuAccess(menu);
    for (QAction* a : menu_->actions()) menu_->removeAction(a);
    // In the menu before it is laid out, so that it measures its captions in the menu's font.
    menu_->addAction(holder_);
    // The widget is laid out when the menu opens, for the screen it opens on, not for every
    // item that comes or goes.
    connect(menu_, &QMenu::aboutToShow, this, &ColumnMenu::layOut);
    // The open menu's keys come to the menu itself, or to the widget, which passes them on.
    menu_->installEventFilter(this);
    layOut();
}

void ColumnMenu::setItems(const QList<QAction*>& items) {
    items_ = items;
    if (menu_->isVisible())
        layOut();
    else
        stale_ = true;
}

ColumnMenuWidget* ColumnMenu::widget() {
    if (stale_) layOut();
    return widget_;
}

void ColumnMenu::layOut() {
    stale_ = false;
    const QScreen* screen = menu_->screen();
    const QSize room = screen ? screen->availableGeometry().size() : QSize(1024, 768);
    widget_->layOut(items_, moreItem_, room);
    // The items all show in the one widget, so that columns start at the top of the menu; the
    // widget is handed to the menu afresh so that the menu measures it again.
    for (QAction* a : menu_->actions()) menu_->removeAction(a);
    menu_->addAction(holder_);
}

void ColumnMenu::listEveryEntry() {
    QStringList captions;
    QList<QPointer<QAction>> listed;
    QList<QVariant> data;
    int current = -1;
    for (qsizetype i = more_.firstListed; i < items_.size(); ++i) {
        if (current < 0 && items_[i]->isChecked()) current = int(listed.size());
        captions << readableCaption(items_[i]);
        listed << items_[i];
        data << items_[i]->data();
    }
    QWidget* owner = menu_;
    while (qobject_cast<QMenu*>(owner)) owner = owner->parentWidget();
    const std::optional<int> row =
        SelectEntryDialog::choose(more_.listTitle, captions, current, owner, more_.styleList);
    if (!row || *row < 0 || *row >= listed.size()) return;
    // An entry that has gone, or that stands for another since the list opened, is not run.
    QAction* item = listed[*row];
    if (item && item->isEnabled() && readableCaption(item) == captions[*row] &&
        item->data() == data[*row])
        item->trigger();
}

bool ColumnMenu::eventFilter(QObject* watched, QEvent* event) {
    if (watched == menu_ && event->type() == QEvent::KeyPress &&
        widget()->handleKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}

}  // namespace oxplatform
