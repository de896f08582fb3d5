// TFileMaint, the image maintenance window ("Image File Maintance"): a browse panel whose file
// list (the source) takes several files at once, beside a destination folder list with its drive
// list, a column of command buttons and a large preview. The selected files are copied or moved
// to the destination folder by the Copy and Move commands or by dragging them onto the
// destination folder list (Ctrl held at the mouse press copies), deleted (to the desktop's
// trash where there is one), renamed, and the list read again. Each operation may be confirmed
// file by file (the Options menu), and every copy or move onto an existing file goes through
// ConfirmOverwrite.
//
// Use: the main frame creates it with a FrameLink, runs it modally (oxplatform::runModal) and
// frees it when the run returns; freeing it runs FormDestroy. It reaches the frame and the
// settings only through the link. UI thread only.
#pragma once

#include <QPointer>
#include <optional>

#include "browse/browse_panel.h"
#include "maintenance/copy_progress.h"
#include "maintenance/options_form.h"
#include "maintenance/verify_options.h"

class QAction;
class QDragMoveEvent;
class QDropEvent;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;

namespace oxmaintenance {

class TFileMaint : public oxbrowse::BrowsePanel {
    Q_OBJECT
  public:
    // What the window needs of the main frame and the settings; every member must be set.
    struct FrameLink {
        oxbrowse::BrowseFrameLink panel;
        std::function<Qt::WindowStates()> frameWindowState;
        std::function<void(Qt::WindowStates state)> setFrameWindowState;
        std::function<void(bool shown)> showWindowMenu;
        std::function<void()> enableOpenFile;
        // The four options, read from the settings file when the window is made and written
        // there when it goes.
        std::function<VerifyOptions()> readVerifyOptions;
        std::function<void(const VerifyOptions& options)> writeVerifyOptions;
    };

    // `progressDelay`: how long a copy or move runs, in milliseconds, before its progress shows.
    explicit TFileMaint(FrameLink link, QWidget* parent = nullptr,
                        int progressDelay = kProgressDelay);
    ~TFileMaint() override;

    enum class Transfer { Delete = 0, Copy = 1, Move = 2 };

    // Components besides the browse panel's.
    QLabel* Label3 = nullptr;  // "Source"
    QLabel* Label5 = nullptr;  // "Destination"
    QPushButton* CopyBtn = nullptr;
    QPushButton* MvBtn = nullptr;
    QPushButton* RenameBtn = nullptr;
    QPushButton* DelBtn = nullptr;
    QPushButton* BitBtn1 = nullptr;       // Refresh
    QPushButton* CancelButton = nullptr;  // Exit
    oxplatform::FolderList* DirectoryListBoxR = nullptr;
    oxplatform::DriveList* DriveComboBoxR = nullptr;
    QMenuBar* FlMaintMenu = nullptr;
    QAction* Copy1 = nullptr;
    QAction* Move1 = nullptr;
    QAction* Delete1 = nullptr;
    QAction* Cancel1 = nullptr;  // File > Exit
    QAction* VerifyCopies = nullptr;
    QAction* VerifyMoves = nullptr;
    QAction* VerifyDeletes = nullptr;
    QAction* VerifyOverwrites = nullptr;

    // The folder a copy or move goes to: the one highlighted in DirectoryListBoxR.
    QString DestinationFolder() const;

    // Deletes, copies or moves the selected files one after another, asking first about each
    // when `verify`; `prefix` begins the question and is its caption. A file that cannot be
    // dealt with keeps its entry as it was, and is named with the reason in one message box at
    // the end of the run.
    void TransferFiles(Transfer operation, const QString& prefix, bool verify);
    // The commands' buttons and items are usable exactly while a file is selected.
    void SelUpd();

    void CopyBtnClick();
    void MvBtnClick();
    void DelBtnClick();
    void RenameBtnClick();
    void BitBtn1Click();  // Refresh
    void BitBtnClick();   // Exit

    // The drag of files from FileListBox1 over and onto DirectoryListBoxR.
    void FileListBox1MouseDown(Qt::KeyboardModifiers keys);
    void DirectoryListBoxRDragOver(QDragMoveEvent* event);
    void DirectoryListBoxRDragDrop(QDropEvent* event);

    void DirectoryListBoxRChange();
    void DriveComboBoxRChange();
    void DriveComboBoxChange();

    // The browse panel's handlers where this window's differ.
    void OkSelUpd() override;
    void FileListBox1KeyDown(int& key, Qt::KeyboardModifiers shift) override;
    void FileListBox1Enter() override {}
    void DirectoryListBoxChange() override;
    void DirectoryListBoxKeyPress(QString&) override {}
    void FormActivate() override;
    void FormShow() override;
    void FormHide();

  protected:
    void hideEvent(QHideEvent* event) override;

  private:
    struct Run;
    enum class Outcome { Kept, Removed, Stopped };

    void buildControls();
    void buildMenu();
    void arrange();
    void bindHandlers();
    void FormCreate();
    void FormDestroy();
    QPushButton* addButton(const QString& caption, const char* name, void (TFileMaint::*handler)());
    QAction* addItem(QMenu* menu, const QString& caption, const char* name,
                     const QString& shortcut = {});

    // TransferFiles' steps.
    bool processSelection(Run& run);
    int nextSelected(int after) const;
    OptionsAnswer confirm(const Run& run, const QString& source, bool moreFollow);
    Outcome deleteEntry(Run& run, int row, const QString& source);
    Outcome transferEntry(Run& run, int row, const QString& source, bool moreFollow);
    void focusAfterRun(const Run& run);
    // One message box for every failure of a command, each named with its file and reason.
    void reportFailures(const QStringList& failures);
    void clearPreviewOf(const QString& path);

    bool acceptsDrag(const QDropEvent* event) const;
    void scrollWhileDragging(int row);
    void runDroppedTransfer();

    FrameLink link_;
    int progressDelay_;
    Qt::WindowStates frameState_;
    bool copyDrag_ = false;
    // A drop waits here until the drag that brought it is over, so that its questions are not
    // asked while the pointer is still held by the drag.
    std::optional<Transfer> droppedTransfer_;
};

}  // namespace oxmaintenance
