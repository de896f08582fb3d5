#include "window_menu.h"

#include <QMenu>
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
    holder_->setDefaultWidget(new oxplatform::ColumnMenuWidget(items_, menu_));
    menu_->addAction(holder_);
}

}  // namespace oxapp
