#include "file_list.h"

#include <QAbstractListModel>
#include <QDir>
#include <QFocusEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>

namespace oxplatform {

// The names, shown one a row; the list owns them and resets the model around every re-read, so
// that a folder of many thousand files costs one reset, not a signal a row.
class FileList::Model : public QAbstractListModel {
public:
    Model(const QStringList& names, QObject* parent) : QAbstractListModel(parent), names_(names) {}
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : int(names_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= names_.size()) return {};
        return names_[index.row()];
    }
    void reset(const std::function<void()>& change) {
        beginResetModel();
        change();
        endResetModel();
    }
    void remove(int row, const std::function<void()>& change) {
        beginRemoveRows({}, row, row);
        change();
        endRemoveRows();
    }
    void insert(int row, const std::function<void()>& change) {
        beginInsertRows({}, row, row);
        change();
        endInsertRows();
    }

private:
    const QStringList& names_;
};

// Every row has the list's item height.
class FileList::RowDelegate : public QStyledItemDelegate {
public:
    explicit RowDelegate(const FileList* list)
        : QStyledItemDelegate(const_cast<FileList*>(list)), list_(list) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), list_->ItemHeight());
    }

private:
    const FileList* list_;
};

namespace {

QString absoluteFolder(const QString& folder) {
    return QDir::cleanPath(QDir::current().absoluteFilePath(folder));
}

}  // namespace

FileList::FileList(QWidget* parent)
    : ListBox(parent),
      directory_(absoluteFolder(QStringLiteral("."))),
      model_(new Model(names_, this)) {
    setProperty("oxKind", QStringLiteral("FileList"));
    setRowModel(model_);
    setItemDelegate(new RowDelegate(this));
    setUniformItemSizes(true);
    setTextElideMode(Qt::ElideRight);
    reread();
}

FileList::~FileList() = default;

void FileList::setDirectory(const QString& folder) {
    const QString target = absoluteFolder(folder);
    if (target == directory_) return;
    directory_ = target;
    Update();
}

void FileList::setMask(const QString& masks) {
    if (masks == mask_.text()) return;
    mask_ = FileMask(masks);
    Update();
}

void FileList::setFileTypes(FileTypes types) {
    if (types.readOnly == types_.readOnly && types.writable == types_.writable) return;
    types_ = types;
    Update();
}

void FileList::Update() {
    reread();
    Change();
}

void FileList::reread() {
    const Quiet quiet(*this);
    model_->reset([this] { listFiles(directory_, mask_, types_, names_); });
    // The first item is current, unselected, as in a freshly filled list.
    if (!names_.isEmpty())
        selectionModel()->setCurrentIndex(indexOf(0), QItemSelectionModel::NoUpdate);
    keepIntegralHeight();
}

void FileList::Change() {
    if (fileEdit_) {
        const QString current = FileName();
        fileEdit_->setText(current.isEmpty() ? Mask() : names_[ItemIndex()]);
    }
    if (OnChange) OnChange();
}

int FileList::TopIndex() const {
    if (names_.isEmpty()) return 0;
    const QModelIndex top = indexAt(QPoint(1, 1));
    return top.isValid() ? top.row() : verticalScrollBar()->value();
}

void FileList::setTopIndex(int row) {
    if (row < 0 || row >= count()) return;
    scrollTo(indexOf(row), QAbstractItemView::PositionAtTop);
}

QString FileList::FileName() const {
    const int row = ItemIndex();
    if (row < 0 || !Selected(row)) return {};
    return pathOf(names_[row]);
}

QString FileList::pathOf(const QString& name) const {
    return directory_.endsWith(u'/') ? directory_ + name : directory_ + u'/' + name;
}

void FileList::removeItem(int row) {
    if (row < 0 || row >= count()) return;
    const Quiet quiet(*this);
    model_->remove(row, [&] { names_.removeAt(row); });
}

int FileList::insertItem(const QString& name) {
    const int row =
        int(std::upper_bound(names_.begin(), names_.end(), name, fileNameLess) - names_.begin());
    const Quiet quiet(*this);
    model_->insert(row, [&] { names_.insert(row, name); });
    return row;
}

void FileList::setFileEdit(QLineEdit* edit) {
    fileEdit_ = edit;
}

void FileList::setItemHeight(int pixels) {
    itemHeight_ = std::max(1, pixels);
    // The view measures rows once; a new height needs a new measure.
    setUniformItemSizes(false);
    setUniformItemSizes(true);
    keepIntegralHeight();
}

void FileList::setIntegralHeight(bool on) {
    integralHeight_ = on;
    keepIntegralHeight();
}

void FileList::keepIntegralHeight() {
    if (!integralHeight_ || sizing_) return;
    const int frame = 2 * frameWidth();
    const int rows = std::max(1, (height() - frame) / itemHeight_);
    const int wanted = rows * itemHeight_ + frame;
    if (wanted == height()) return;
    sizing_ = true;
    resize(width(), wanted);
    sizing_ = false;
}

void FileList::userChanged(int before) {
    ListBox::userChanged(before);
    if (ItemIndex() != before) Change();
}

void FileList::mouseDoubleClickEvent(QMouseEvent* event) {
    ListBox::mouseDoubleClickEvent(event);
    if (OnDblClick) OnDblClick();
}

void FileList::focusInEvent(QFocusEvent* event) {
    QListView::focusInEvent(event);
    // The list is entered when the focus moves to it inside its window, not when its window is
    // activated again.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    if (OnEnter) OnEnter();
}

void FileList::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    keepIntegralHeight();
}

}  // namespace oxplatform
