// TOptionsForm, the confirmation dialog of the copy, move, delete and overwrite questions: the
// file concerned (or the source and the existing destination side by side) above a message,
// answered Yes, All, Rename, No or Cancel.
//
// Use: create the dialog, SetupOptions, set the caption, show RenameBtn if wanted, and run it
// with run(), which answers how it was closed; then free it. UI thread only.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace oxprefs {
struct DisplayStyle;
}

namespace oxim {
class TOrvexV;
}

namespace oxmaintenance {

// How a TOptionsForm was closed.
enum OptionsAnswer : unsigned char {
    kOptionsYes = 0,
    kOptionsNo = 1,
    kOptionsAll = 2,  // yes to this and every following item of the same run
    kOptionsCancel = 3,
    kOptionsRename = 4,
};

class TOptionsForm : public QDialog {
    Q_OBJECT
  public:
    // The dialog is styled with `style` and centres itself on the screen whatever `parent` is.
    explicit TOptionsForm(const oxprefs::DisplayStyle& style, QWidget* parent = nullptr);

    // `firstName` is the file concerned, shown by OrvexV1 unless `buffer` (not -1) names an
    // image the caller holds: OrvexV1 then shows that buffer and leaves it to the caller when
    // the dialog is freed. A non-empty `secondName` (the existing destination) shows in
    // OrvexV2; without it OrvexV1 spans the dialog. A carriage return in `message` starts a
    // new line. A message longer than the stored box holds (a long path) makes the box, and the
    // dialog with it, taller, so that the question under the path still shows.
    void SetupOptions(const QString& firstName, const QString& secondName, const QString& message,
                      bool allowAll, int buffer);

    // Runs the dialog modally (oxplatform::runModal) and answers the button that closed it;
    // closing it any other way answers Cancel.
    OptionsAnswer run();

    oxim::TOrvexV* OrvexV1;
    oxim::TOrvexV* OrvexV2;
    QLabel* Label1;
    QLabel* OptionsLabel;
    QPushButton* yes;
    QPushButton* All;
    QPushButton* RenameBtn;
    QPushButton* no;
    QPushButton* cancel;

    // Every way the modal run ends passes here; without a button's answer (the close box, or
    // Esc, which QDialog turns into a rejection like the Cancel button's) it answers Cancel.
    void done(int result) override;

  private:
    void buildViews();
    void buildLabels();
    void buildButtons();
    void fitMessage();
    QPushButton* addButton(const QString& caption, int left, void (TOptionsForm::*handler)());
    void yesClick();
    void AllClick();
    void RenameBtnClick();
    void noClick();
    void cancelClick();
    void answer(OptionsAnswer value);
    void FormClose(int result);

    OptionsAnswer answer_ = kOptionsCancel;
    bool answered_ = false;
};

}  // namespace oxmaintenance
