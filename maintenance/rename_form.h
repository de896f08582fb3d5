// TRenameForm, the rename dialog ("Rename File"): the new name of a file, without its folder,
// with OK and Cancel. It only asks; the caller renames the file or changes a destination.
//
// Use: create it with the current name, run it with run(), free it. UI thread only.
#pragma once

#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace oxmaintenance {

class TRenameForm : public QDialog {
    Q_OBJECT
  public:
    // `name` is the name NewName starts with, selected, so that typing replaces it. The dialog
    // centres itself on the screen whatever `parent` is.
    explicit TRenameForm(const QString& name, QWidget* parent = nullptr);

    // Runs the dialog modally (oxplatform::runModal) and answers the name typed when OK ended
    // it, nothing when Cancel, Esc or the close box did. OK on a text that is no file name (a
    // folder in it, "." or "..", nothing) says why in a message and asks again.
    std::optional<QString> run();

    QLabel* Label1;
    QLineEdit* NewName;
    QPushButton* OKBtn;
    QPushButton* BitBtn1;

  private:
    void OKBtnClick();
};

}  // namespace oxmaintenance
