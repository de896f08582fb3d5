/*
 * Builds the list of browsable mounted volumes and keeps a combo box of them in step with a folder
 * list. drives_ runs parallel to the box's entries, so one index names the same volume in both,
 * and refresh() rebuilds the two together. A user's choice goes through picked() to the folder
 * list; a folder it reports comes back through showFolder(), which selects the volume holding it.
 */
#include "drive_list.h"

#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>

#include "platform/folder_list.h"
#include "platform/message_seam.h"

namespace oxplatform {

namespace {

// File systems the kernel makes for its own bookkeeping; none holds the user's files.
constexpr const char* kKernelFileSystems[] = {
    "proc",      "sysfs",       "devtmpfs",        "devpts",      "cgroup",
    "cgroup2",   "securityfs",  "debugfs",         "tracefs",     "pstore",
    "bpf",       "configfs",    "fusectl",         "mqueue",      "hugetlbfs",
    "autofs",    "binfmt_misc", "efivarfs",        "rpc_pipefs",  "nsfs",
    "selinuxfs", "ramfs",       "fuse.gvfsd-fuse", "fuse.portal",
};

bool isKernelFileSystem(const QByteArray& type) {
    return std::any_of(std::begin(kKernelFileSystems), std::end(kKernelFileSystems),
                       [&](const char* name) { return type == name; });
}

// The added slash keeps the match to whole path parts: "/media/ab" does not lie below "/media/a".
// For the folder "/" the prefix becomes "//", so ordinary paths do not match it and showFolder()
// takes the root as its default.
bool lies(const QString& path, const QString& folder) {
    return path == folder || path.startsWith(folder + u'/');
}

bool inSystemFolder(const QString& root) {
    // Must come before the "/run" test, which would also take "/run/media/usb".
    if (lies(root, "/run/media")) return false;
    return lies(root, "/proc") || lies(root, "/sys") || lies(root, "/dev") || lies(root, "/run");
}

bool browsable(const QStorageInfo& volume) {
    const QString root = volume.rootPath();
    return volume.isValid() && volume.isReady() && QFileInfo(root).isDir() &&
           !isKernelFileSystem(volume.fileSystemType()) && !inSystemFolder(root);
}

QString entryText(const oxplatform::Drive& drive) {
    if (drive.label.isEmpty() || drive.label == drive.root) return drive.root;
    return drive.root + QStringLiteral(" [") + drive.label + u']';
}

}  // namespace

QList<Drive> readyDrives() {
    // Entry 0 exists before the scan, which at most gives it a label; showFolder() and the sort
    // below rely on it being "/".
    QList<Drive> drives{{QStringLiteral("/"), QString()}};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const QString root = volume.rootPath();
        if (!browsable(volume)) continue;
        if (root == u"/") {
            drives.first().label = volume.name();
            continue;
        }
        // Of several volumes mounted at one point, the first reported is kept.
        const bool known = std::any_of(drives.begin(), drives.end(),
                                       [&](const Drive& d) { return d.root == root; });
        if (!known) drives.append({root, volume.name()});
    }
    std::sort(drives.begin() + 1, drives.end(),
              [](const Drive& a, const Drive& b) { return a.root < b.root; });
    return drives;
}

DriveList::DriveList(QWidget* parent) : QComboBox(parent) {
    setProperty("oxKind", QStringLiteral("DriveCombo"));
    setEditable(false);
    refresh();
    // activated comes from the user's choice alone, so selections made in code do not move the
    // folder list.
    connect(this, &QComboBox::activated, this, &DriveList::picked);
}

QString DriveList::Drive() const {
    const int index = currentIndex();
    return index >= 0 && index < drives_.size() ? drives_[index].root : QString();
}

void DriveList::refresh() {
    // Read before drives_ is replaced, because Drive() looks the current index up in it.
    const QString shown = Drive();
    drives_ = readyDrives();
    const QSignalBlocker quiet(this);
    clear();
    int keep = 0;
    for (int i = 0; i < drives_.size(); ++i) {
        addItem(entryText(drives_[i]));
        if (drives_[i].root == shown) keep = i;
    }
    setCurrentIndex(keep);
}

void DriveList::setDirList(FolderList* list) {
    dirList_ = list;
    if (!list) return;
    connect(list, &FolderList::folderShown, this, &DriveList::showFolder, Qt::UniqueConnection);
    showFolder(list->Directory());
}

void DriveList::showFolder(const QString& folder) {
    int best = 0;
    // For "/home/u/x" with "/home" and "/home/u" mounted, both match and the longer "/home/u"
    // wins.
    for (int i = 1; i < drives_.size(); ++i)
        if (lies(folder, drives_[i].root) && drives_[i].root.size() > drives_[best].root.size())
            best = i;
    const QSignalBlocker quiet(this);
    setCurrentIndex(best);
}

void DriveList::showPopup() {
    refresh();
    QComboBox::showPopup();
}

void DriveList::picked(int index) {
    if (!dirList_ || index < 0 || index >= drives_.size()) return;
    if (!dirList_->setDirectory(drives_[index].root)) {
        // A volume that cannot be entered: the list goes back to the folder's own volume.
        beep();
        showFolder(dirList_->Directory());
    }
}

}  // namespace oxplatform
