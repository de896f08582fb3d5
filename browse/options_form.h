// TOptionsForm, the confirmation dialog of the copy, move, delete and overwrite questions: the
// file concerned (or the source and the existing destination side by side) above a message,
// answered Yes, All, Rename, No or Cancel. The answer goes to the program-wide OptionsAnswer,
// which callers read after the modal run; the dialog's own result means nothing.
//
// Use: create the dialog, SetupOptions, set the caption, show RenameBtn if wanted, run it
// modally (oxplatform::runModal), free it, read OptionsAnswer. UI thread only.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace oxim {
class TOrvexV;
}

namespace oxbrowse {

// The answer of the most recently closed TOptionsForm.
enum : unsigned char {
    kOptionsYes = 0,
    kOptionsNo = 1,
    kOptionsAll = 2,  // yes to this and every following item of the same run
    kOptionsCancel = 3,
    kOptionsRename = 4,
};
extern unsigned char OptionsAnswer;

class TOptionsForm : public QDialog {
    Q_OBJECT
public:
    // The dialog centres itself on the screen whatever `parent` is.
    explicit TOptionsForm(QWidget* parent = nullptr);

    // `firstName` is the file concerned, shown by OrvexV1 unless `buffer` (not -1) names an
    // image the caller holds: OrvexV1 then shows that buffer and leaves it to the caller when
    // the dialog is freed. A non-empty `secondName` (the existing destination) shows in
    // OrvexV2; without it OrvexV1 spans the dialog. A carriage return in `message` starts a
    // new line.
    void SetupOptions(const QString& firstName, const QString& secondName, const QString& message,
                      bool allowAll, int buffer);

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
    QPushButton* addButton(const QString& caption, int left, void (TOptionsForm::*handler)());
    void yesClick();
    void AllClick();
    void RenameBtnClick();
    void noClick();
    void cancelClick();
    void answer(unsigned char value);
    void FormClose(int result);

    bool answered_ = false;
};

}  // namespace oxbrowse
