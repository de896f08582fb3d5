// TOpnFile, the open image dialog ("Open an Image File"): a browse panel with OK, Select and
// Cancel. The user selects files in the file list and opens them, each in a new image window
// of the main frame, or types a file path or a web address and presses Enter. Select opens the
// selection and keeps the dialog for more.
//
// Use: the main frame creates it with a FrameLink, runs it modally (oxplatform::runModal) and
// frees it when the run returns; freeing it runs FormDestroy. It talks to the frame only through
// the link. UI thread only.
#pragma once

#include "browse/browse_panel.h"

class QPushButton;

namespace oxviewer {
class TImageView;
}

namespace oxbrowse {

class TOpnFile : public BrowsePanel {
    Q_OBJECT
  public:
    // What the dialog needs of the main frame; every member must be set.
    struct FrameLink {
        BrowseFrameLink panel;
        // A new image window showing `path`, in the Window menu and watched by the frame's
        // poll (the frame's way of opening a file).
        std::function<oxviewer::TImageView*(const QString& path)> openImageWindow;
        // The newest image window (the last of the frame's list), if there is one, takes the
        // keyboard focus.
        std::function<void()> focusNewestWindow;
        std::function<void()> refreshMenus;  // the frame's menus for the active image window
        std::function<void(bool raised)> setBulkWindowOp;
        std::function<void(bool shown)> showWindowMenu;
        std::function<void()> enableOpenFile;
        // The dialog is going: the frame forgets it.
        std::function<void()> destroyed;
    };

    explicit TOpnFile(FrameLink link, QWidget* parent = nullptr);
    ~TOpnFile() override;

    QPushButton* OKButton = nullptr;
    QPushButton* SelectButton = nullptr;
    QPushButton* CancelButton = nullptr;

    // Opens every selected file, in list order, each in a new image window; the current item's
    // window opens at the preview's page. The frame's bulk flag and the cursor are restored
    // however it ends.
    void OpenSelected();
    void OKButtonClick();
    void SelectButtonClick();
    void BitBtnClick();

    void OkSelUpd() override;
    void FileListBox1DblClick() override;
    void FileListBox1KeyDown(int& key, Qt::KeyboardModifiers shift) override;

  protected:
    bool openTypedName(const QString& typed, const QString& path) override;

  private:
    void FormCreate();
    void FormDestroy();
    void buildButtons();
    // Out of sight while image windows open, without ending the modal run.
    void hideKeepingRun();

    FrameLink link_;
};

}  // namespace oxbrowse
