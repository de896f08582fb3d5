#include "folder_list.h"

#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QResizeEvent>
#include <QStyledItemDelegate>

#include "platform/file_list.h"
#include "platform/file_names.h"
#include "platform/whole_rows.h"

namespace oxplatform {

namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kDepthRole = Qt::UserRole + 1;
constexpr int kIndentPixels = 10;

QString absoluteFolder(const QString& folder) {
    return QDir::cleanPath(QDir::current().absoluteFilePath(folder));
}

QString childPath(const QString& folder, const QString& name) {
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

}  // namespace

// Rows are indented by their depth below the root, so the path reads as a tree.
class FolderList::RowDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem shifted(option);
        shifted.rect.setLeft(option.rect.left() + index.data(kDepthRole).toInt() * kIndentPixels);
        QStyledItemDelegate::paint(painter, shifted, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.rwidth() += index.data(kDepthRole).toInt() * kIndentPixels;
        return size;
    }
};

FolderList::FolderList(QWidget* parent) : QListWidget(parent), directory_(absoluteFolder(".")) {
    setProperty("oxKind", QStringLiteral("DirectoryList"));
    setItemDelegate(new RowDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideRight);
    rebuild();
}

bool FolderList::setDirectory(const QString& folder) {
    const QString target = absoluteFolder(folder);
    if (target == directory_) return true;
    if (!canEnter(target)) return false;
    directory_ = target;
    rebuild();
    if (dirLabel_) dirLabel_->setText(directory_);
    if (fileList_) fileList_->setDirectory(directory_);
    emit folderShown(directory_);
    if (OnChange) OnChange();
    return true;
}

bool FolderList::canEnter(const QString& folder) const {
    const QFileInfo info(folder);
    if (!info.isDir()) return false;
    if (changesCurrentFolder_) return QDir::setCurrent(folder);
    // What entering it would ask: permission to pass through it.
    return info.isExecutable();
}

bool FolderList::openCurrent() {
    const int row = currentRow();
    return row < 0 || setDirectory(pathOf(row));
}

QString FolderList::pathOf(int row) const {
    const QListWidgetItem* entry = item(row);
    return entry ? entry->data(kPathRole).toString() : QString();
}

void FolderList::setFileList(FileList* list) {
    fileList_ = list;
    if (list) list->setDirectory(directory_);
}

void FolderList::setDirLabel(QLabel* label) {
    dirLabel_ = label;
    if (label) label->setText(directory_);
}

void FolderList::addRow(const QString& name, const QString& path, int depth, bool open) {
    auto* row = new QListWidgetItem(
        style()->standardIcon(open ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon), name,
        this);
    row->setData(kPathRole, path);
    row->setData(kDepthRole, depth);
}

void FolderList::rebuild() {
    clear();
    addRow(QStringLiteral("/"), QStringLiteral("/"), 0, true);
    QString path = QStringLiteral("/");
    int depth = 0;
    for (const QString& part : directory_.split(u'/', Qt::SkipEmptyParts)) {
        path = childPath(path, part);
        addRow(part, path, ++depth, true);
    }
    const int current = count() - 1;
    for (const QString& name : listSubfolders(directory_))
        addRow(name, childPath(directory_, name), depth + 1, false);
    setCurrentRow(current);
}

void FolderList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        openCurrent();
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void FolderList::mouseDoubleClickEvent(QMouseEvent* event) {
    QListWidget::mouseDoubleClickEvent(event);
    openCurrent();
}

void FolderList::focusOutEvent(QFocusEvent* event) {
    QListWidget::focusOutEvent(event);
    // Leaving for another window, or a popup, is not leaving the list.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    if (OnExit) OnExit();
}

// Drags are the window's affair; without its handlers the list takes none.
void FolderList::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event);
}

void FolderList::dragMoveEvent(QDragMoveEvent* event) {
    if (OnDragOver)
        OnDragOver(event);
    else
        event->ignore();
}

void FolderList::dropEvent(QDropEvent* event) {
    if (OnDragDrop)
        OnDragDrop(event);
    else
        event->ignore();
}

void FolderList::setIntegralHeight(bool on) {
    integralHeight_ = on;
    keepIntegralHeight();
}

void FolderList::keepIntegralHeight() {
    if (integralHeight_ && count() > 0) keepWholeRows(*this, sizeHintForRow(0), sizing_);
}

void FolderList::resizeEvent(QResizeEvent* event) {
    QListWidget::resizeEvent(event);
    keepIntegralHeight();
}

}  // namespace oxplatform
