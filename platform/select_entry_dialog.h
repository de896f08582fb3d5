// The list of every entry of a column menu, reached from its last place ("&More Windows...")
// when the menu's columns cannot hold every entry on the screen. The user picks an entry; the
// dialog answers its row. UI thread only.
#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>
#include <optional>

class QDialogButtonBox;
class QListWidget;

namespace oxplatform {

class SelectEntryDialog : public QDialog {
    Q_OBJECT
  public:
    // `title` is the dialog's caption and the list's name ("Select Window"), shown with an
    // access key in the list's label; `captions` are the entries ("1 path" ...), of which
    // `current` is highlighted first. `style` gives the dialog the program's display style.
    SelectEntryDialog(const QString& title, const QStringList& captions, int current,
                      const std::function<void(QWidget*)>& style = {}, QWidget* parent = nullptr);

    // Runs the dialog modally; answers the row of the entry chosen, or none.
    static std::optional<int> choose(const QString& title, const QStringList& captions, int current,
                                     QWidget* parent,
                                     const std::function<void(QWidget*)>& style = {});

    QListWidget* EntryList;
    QDialogButtonBox* Buttons;
};

}  // namespace oxplatform
