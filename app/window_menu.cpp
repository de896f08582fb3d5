/*
 * Keeps one numbered entry per image window behind the menu's fixed items. The ColumnMenu holds
 * the list; append and remove each copy it, edit the copy and hand it back through setItems. An
 * entry is tied to its window only by the Tag in its data, which entryChosen receives.
 */
#include "window_menu.h"

#include <QAction>
#include <QMenu>

#include "platform/column_menu.h"
#include "prefs/display_style.h"

namespace oxapp {

namespace {

constexpr int kFixedItems = 3;

}  // namespace

WindowMenu::WindowMenu(QMenu* menu, const oxprefs::DisplayStyle& style)
    : QObject(menu),
      columns_(new oxplatform::ColumnMenu(
          menu, menu->actions(),
          {QStringLiteral("&More Windows..."), QStringLiteral("MoreWindows"),
           QStringLiteral("Select Window"), kFixedItems,
           [&style](QWidget* list) { oxprefs::ApplyDisplayStyle(list, style); }})) {}

const QList<QAction*>& WindowMenu::items() const {
    return columns_->items();
}

QAction* WindowMenu::append(const QString& path, int tag, bool checked) {
    QList<QAction*> items = columns_->items();
    auto* entry = new QAction(this);
    items.append(entry);
    const int n = int(items.size());
    // The count already includes the new entry, so the first one after the three fixed items gets
    // 4 - 3 = 1.
    entry->setText(QString::number(n - 3) + " " + path);
    oxplatform::setPlainCaption(entry);
    entry->setData(tag);
    entry->setCheckable(true);
    entry->setChecked(checked);
    connect(entry, &QAction::triggered, this, [this, entry] {
        if (entryChosen) entryChosen(entry->data().toInt());
    });
    columns_->setItems(items);
    return entry;
}

QAction* WindowMenu::remove(int tag) {
    QList<QAction*> items = columns_->items();
    int found = -1;
    for (int i = kFixedItems; i < items.size(); ++i)
        if (items[i]->data().toInt() == tag) {
            found = i;
            break;
        }
    if (found < 0) return nullptr;
    QAction* last = items.last();
    QAction* freed = items[found];
    const QString lastCaption = last->text();
    // The entry at index 3 is number 1, hence found - 2. Removing 1 from "1 a", "2 b", "3 c"
    // leaves "1 c", "2 b".
    freed->setText(QString::number(found - 2) + lastCaption.mid(lastCaption.indexOf(' ')));
    freed->setData(last->data());
    freed->setChecked(last->isChecked());
    items.removeLast();
    columns_->setItems(items);
    // Deletion waits for the event loop, after setItems has replaced the list that held the entry.
    last->deleteLater();
    return freed == last ? nullptr : freed;
}

oxplatform::ColumnMenuWidget* WindowMenu::widget() {
    return columns_->widget();
}

}  // namespace oxapp
