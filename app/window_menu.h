// The frame's Window menu: three fixed items, then one entry per image window, numbered from 1
// and broken into columns where the item's index is a multiple of 26 (the first break falls on
// the 24th window entry). The menu shows its items through the platform's column menu widget;
// the items stay QActions (their captions, Tags in data(), check marks), which is what the frame
// and tests use.
#pragma once

#include <QList>
#include <QObject>
#include <functional>

#include "platform/column_menu.h"

class QAction;
class QMenu;
class QWidgetAction;

namespace oxapp {

class WindowMenu : public QObject {
    Q_OBJECT
public:
    // Takes over `menu`, whose actions so far are the fixed items.
    explicit WindowMenu(QMenu* menu);

    // All items in menu order, the fixed ones first.
    const QList<QAction*>& items() const { return items_; }
    // True for an item that starts a new column.
    static bool startsColumn(int index) {
        return oxplatform::ColumnMenuWidget::startsColumn(index);
    }

    // Appends an entry "n path" with the Tag `tag`; answers it. `clicked` runs on a click.
    QAction* append(const QString& path, int tag, bool checked);
    // Removes the entry of `tag` the way the frame numbers its windows: the last entry moves
    // into its place under its number. Answers the entry that now holds the moved window's
    // caption (nullptr when there was no entry with the Tag or it was the last one).
    QAction* remove(int tag);

    // Called with the entry's Tag when an entry is chosen.
    std::function<void(int tag)> entryChosen;

private:
    void rebuild();

    QMenu* menu_;
    QWidgetAction* holder_ = nullptr;
    bool stale_ = false;
    QList<QAction*> items_;
};

}  // namespace oxapp
