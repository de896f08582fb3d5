// The drive list: the mounted volumes that hold real file systems ready for use, the root "/"
// first, each shown by its mount point (and its label, when it has one). Picking one moves the
// folder list bound to it to that volume's root; the folder list in turn shows here the volume
// that holds its folder. UI thread only.
#pragma once

#include <QComboBox>
#include <QList>
#include <QPointer>

namespace oxplatform {

class FolderList;

struct Drive {
    QString root;   // the mount point
    QString label;  // the volume's name, often empty
};

// The volumes a user can browse: valid and ready, with a folder as mount point (not a file bound
// over another file), none of the kernel's own file systems (proc, sys, devices, control groups
// ...) nor anything mounted below /proc, /sys, /dev or /run (but /run/media, where removable
// media go). "/" is always first; the others follow in the order of their mount points.
QList<Drive> readyDrives();

class DriveList : public QComboBox {
    Q_OBJECT
  public:
    explicit DriveList(QWidget* parent = nullptr);

    // The mount point of the entry shown.
    QString Drive() const;
    // Binds the folder list both ways and shows its folder's volume.
    void setDirList(FolderList* list);
    // Shows the volume that holds `folder` (the longest mount point it lies below); raises
    // nothing.
    void showFolder(const QString& folder);
    // Reads the volumes again, keeping the entry shown when it is still there. Opening the list
    // does this, so volumes mounted meanwhile appear.
    void refresh();

    void showPopup() override;

  private:
    void picked(int index);

    QList<oxplatform::Drive> drives_;
    QPointer<FolderList> dirList_;
};

}  // namespace oxplatform
