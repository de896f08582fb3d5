// The list of every image window, reached from the Window menu's "&More Windows..." when the
// menu's columns cannot hold every entry on the screen. The user picks a window; the dialog
// answers the Tag of its entry. UI thread only.
#pragma once

#include <QDialog>
#include <QList>
#include <optional>

class QDialogButtonBox;
class QListWidget;

namespace oxprefs {
struct DisplayStyle;
}

namespace oxapp {

class SelectWindowDialog : public QDialog {
    Q_OBJECT
  public:
    // `captions` are the Window menu's entries ("1 path" ...), `tags` their Tags; the entry
    // `current` (the current window's) is highlighted first. The dialog is styled with `style`.
    SelectWindowDialog(const QStringList& captions, const QList<int>& tags, int current,
                       const oxprefs::DisplayStyle& style, QWidget* parent = nullptr);

    // Runs the dialog modally; answers the Tag of the window chosen, or none.
    static std::optional<int> choose(const QStringList& captions, const QList<int>& tags,
                                     int current, const oxprefs::DisplayStyle& style,
                                     QWidget* parent);

    QListWidget* WindowList;
    QDialogButtonBox* Buttons;

  private:
    QList<int> tags_;
};

}  // namespace oxapp
