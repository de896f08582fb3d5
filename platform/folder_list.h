// The folder list: the path of one folder from the root down, one folder a row, then that
// folder's subfolders. Moving it to a folder makes that folder the process's current folder
// (unless told otherwise), moves the file list bound to it, writes the path into the bound
// label and shows the folder's volume in the bound drive list.
//
// The user moves it by double-clicking a row or pressing Enter on it (the highlighted row's
// folder opens); arrows and single clicks only move the highlight. OnChange runs after every
// move, once the bound controls follow; OnExit when the focus leaves it for another control of
// its window. A list that accepts drops (setAcceptDrops) hands the drags entering and moving
// over it to OnDragOver, and those dropped on it to OnDragDrop, which accept or ignore them. UI
// thread only.
#pragma once

#include <QListWidget>
#include <QPointer>
#include <functional>

class QDragMoveEvent;
class QDropEvent;
class QLabel;

namespace oxplatform {

class FileList;

class FolderList : public QListWidget {
    Q_OBJECT
  public:
    // Shows the current folder.
    explicit FolderList(QWidget* parent = nullptr);

    // The folder shown, absolute, without a trailing "/" except for the root.
    QString Directory() const { return directory_; }
    // Moves to `folder` (made absolute against the current folder). False, and nothing changes,
    // when it is no folder or cannot be made the current folder (no permission to enter it).
    // Moving to the folder already shown changes nothing and answers true.
    bool setDirectory(const QString& folder);
    // Opens the highlighted row's folder; false as setDirectory.
    bool openCurrent();
    // The folder of `row`.
    QString pathOf(int row) const;

    void setFileList(FileList* list);
    void setDirLabel(QLabel* label);
    // Off for a second list in a window, which names a folder without being where the window
    // browses: moving it then leaves the current folder, which relative names follow, alone.
    void setChangesCurrentFolder(bool on) { changesCurrentFolder_ = on; }
    // When on, the list's height is kept to a whole number of rows.
    void setIntegralHeight(bool on);

    std::function<void()> OnChange, OnExit;
    std::function<void(QDragMoveEvent* event)> OnDragOver;
    std::function<void(QDropEvent* event)> OnDragDrop;

  signals:
    // The list moved to `folder`, before OnChange runs: the bound drive list shows its volume.
    void folderShown(const QString& folder);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    class RowDelegate;
    void rebuild();
    void addRow(const QString& name, const QString& path, int depth, bool open);
    bool canEnter(const QString& folder) const;
    void keepIntegralHeight();

    QString directory_;
    QPointer<FileList> fileList_;
    QPointer<QLabel> dirLabel_;
    bool changesCurrentFolder_ = true;
    bool integralHeight_ = false;
    bool sizing_ = false;
};

}  // namespace oxplatform
