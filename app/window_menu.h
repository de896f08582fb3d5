// The frame's Window menu: three fixed items, then one entry per image window, numbered from 1,
// shown in the columns of a ColumnMenu (platform/column_menu.h), where the first break falls on
// the 24th window entry. An entry's caption is plain text ("1 path"), its access key the first
// digit of its number; when the columns cannot hold every entry on the screen, the last place
// holds "&More Windows...", which lists every window. UI thread only.
#pragma once

#include <QList>
#include <QObject>
#include <functional>

class QAction;
class QMenu;

namespace oxplatform {
class ColumnMenu;
class ColumnMenuWidget;
}  // namespace oxplatform

namespace oxprefs {
struct DisplayStyle;
}

namespace oxapp {

class WindowMenu : public QObject {
    Q_OBJECT
  public:
    // Takes over `menu`, whose actions so far are the fixed items. The list of every entry is
    // styled with `style`, which must outlive the menu.
    WindowMenu(QMenu* menu, const oxprefs::DisplayStyle& style);

    // All items in menu order, the fixed ones first.
    const QList<QAction*>& items() const;

    // Appends an entry "n path" with the Tag `tag`; answers it.
    QAction* append(const QString& path, int tag, bool checked);
    // Removes the entry of `tag` the way the frame numbers its windows: the last entry moves
    // into its place under its number. Answers the entry that now holds the moved window's
    // caption (nullptr when there was no entry with the Tag or it was the last one).
    QAction* remove(int tag);

    // The widget that shows the items, laid out for the items as they are now.
    oxplatform::ColumnMenuWidget* widget();

    // Called with the entry's Tag when an entry is chosen, from the menu or from the list of
    // every entry.
    std::function<void(int tag)> entryChosen;

  private:
    oxplatform::ColumnMenu* columns_;
};

}  // namespace oxapp
