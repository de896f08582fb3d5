/*
 * Keeps the names of one folder's files in a sorted string list and shows them through a model
 * that only refers to that list. A new folder, mask or file type goes through Update, which reads
 * the folder, writes the bound field and raises OnChange; edits of a single row change the names
 * in place and raise nothing. User actions arrive through userChanged and the event overrides,
 * which pass them to the callbacks. Every change to the names has to run inside one of the model's
 * begin/end wrappers, or the view and its selection fall out of step with the rows.
 */
#include "file_list.h"

#include <QAbstractListModel>
#include <QDir>
#include <QDrag>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>

#include "platform/drag_cursors.h"
#include "platform/whole_rows.h"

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
    // A view starts a drag only from items that carry the drag flag, and the base model does not
    // set it.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        const Qt::ItemFlags flags = QAbstractListModel::flags(index);
        return index.isValid() ? flags | Qt::ItemIsDragEnabled : flags;
    }
    // A reset also clears the view's current item and selection, so reread has to set the current
    // item again afterwards.
    void reset(const std::function<void()>& change) {
        beginResetModel();
        change();
        endResetModel();
    }
    void removing(int row, const std::function<void()>& change) {
        beginRemoveRows(QModelIndex(), row, row);
        change();
        endRemoveRows();
    }
    void inserting(int row, const std::function<void()>& change) {
        beginInsertRows(QModelIndex(), row, row);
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
    // Asks the list for the height at each measuring instead of keeping a copy, so setItemHeight
    // only has to make the view measure again.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), list_->ItemHeight());
    }

  private:
    const FileList* list_;
};

namespace {

// With /home/x as the current folder, "../y/" gives "/home/y". The comparison in setDirectory and
// the joining in pathOf rely on this one spelling.
QString absoluteFolder(const QString& folder) {
    return QDir::cleanPath(QDir::current().absoluteFilePath(folder));
}

const char* const kDragFormat = "application/x-oxview-files";

}  // namespace

FileDrag::FileDrag(FileList* list, QStringList files) : source(list), paths(std::move(files)) {
    // Joined from the member, because `files` has already been moved from.
    setData(QString::fromLatin1(kDragFormat), paths.join(u'\n').toUtf8());
}

const FileDrag* FileDrag::of(const QMimeData* data) {
    return qobject_cast<const FileDrag*>(data);
}

FileList::FileList(QWidget* parent)
    : ListBox(parent),
      directory_(absoluteFolder(QStringLiteral("."))),
      model_(new Model(names_, this)) {
    setProperty("oxKind", QStringLiteral("FileList"));
    setRowModel(model_);
    setItemDelegate(new RowDelegate(this));
    setUniformItemSizes(true);
    setTextElideMode(Qt::ElideRight);
    // Needs the row model in place, as it uses selectionModel(). No field or callback can be bound
    // yet, so Change is not called.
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
    // Compares the text as written, so "*.tif" after "*.TIF" reads the folder again although both
    // take the same files.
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

// After a re-read the first item is current but not selected, so FileName is empty and the field
// shows the mask. A selected current item puts its bare name there, without the folder. A
// non-empty FileName also guarantees that ItemIndex is a valid row.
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

// The root already ends in "/": "/" and "a.tif" give "/a.tif", while "/home/x" gives
// "/home/x/a.tif".
QString FileList::pathOf(const QString& name) const {
    return directory_.endsWith(u'/') ? directory_ + name : directory_ + u'/' + name;
}

void FileList::removeItem(int row) {
    if (row < 0 || row >= count()) return;
    const Quiet quiet(*this);
    model_->removing(row, [&] { names_.removeAt(row); });
}

void FileList::renameItem(int row, const QString& name) {
    if (row < 0 || row >= count()) return;
    const Quiet quiet(*this);
    // Both states are read before the removal, which takes the row out of the selection and moves
    // the current item elsewhere.
    const bool selected = Selected(row);
    const bool current = ItemIndex() == row;
    model_->removing(row, [&] { names_.removeAt(row); });
    // Looked up only after the old name is out. Renaming "a" to "d" in a, b, c gives place 2 in
    // the remaining b, c; looked up earlier it would be 3, past the end.
    const int place = sortedPlace(name);
    model_->inserting(place, [&] { names_.insert(place, name); });
    if (selected) selectionModel()->select(indexOf(place), QItemSelectionModel::Select);
    if (current) selectionModel()->setCurrentIndex(indexOf(place), QItemSelectionModel::NoUpdate);
}

int FileList::insertItem(const QString& name) {
    const int row = sortedPlace(name);
    const Quiet quiet(*this);
    model_->inserting(row, [&] { names_.insert(row, name); });
    return row;
}

// The binary search holds only while the names are sorted by this same fileNameLess, as listFiles
// leaves them. A name equal to a listed one gets the place just before it.
int FileList::sortedPlace(const QString& name) const {
    return int(std::lower_bound(names_.begin(), names_.end(), name, fileNameLess) - names_.begin());
}

FileDrag* FileList::dragData() {
    QStringList paths;
    for (int row = 0; row < count(); ++row)
        if (Selected(row)) paths << pathOf(names_[row]);
    return new FileDrag(this, paths);
}

void FileList::startDrag(Qt::DropActions) {
    if (SelCount() == 0) return;
    // Deleted by Qt once the drag is over.
    auto* drag = new QDrag(this);
    // The QDrag takes ownership of the data here.
    drag->setMimeData(dragData());
    drag->setPixmap(multipleFilesPixmap());
    // A negative hot spot sets the picture to the right of and below the pointer.
    drag->setHotSpot(QPoint(-4, -4));
    drag->setDragCursor(crossCursorPixmap(), Qt::CopyAction);
    dragging_ = true;
    // Runs until the drop or cancel, with events still handled meanwhile; Dragging() answers true
    // for that time.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    dragging_ = false;
    if (OnEndDrag) OnEndDrag();
}

void FileList::setFileEdit(QLineEdit* edit) {
    // Held by a QPointer, so a field deleted before the list reads as null and Change skips it.
    // The field is first written at the next Change.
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
    if (integralHeight_) keepWholeRows(*this, itemHeight_, sizing_);
}

void FileList::userChanged(int before) {
    ListBox::userChanged(before);
    // Toggling the selection of the item that is already current gets no further than the base
    // class: no OnChange, and the field keeps its text.
    if (ItemIndex() != before) Change();
}

void FileList::mousePressEvent(QMouseEvent* event) {
    // Called before the base class, so the handler still finds the selection as it was before this
    // press.
    if (OnMouseDown) OnMouseDown(event->modifiers());
    ListBox::mousePressEvent(event);
}

void FileList::mouseDoubleClickEvent(QMouseEvent* event) {
    // The base class goes first, so that OnDblClick runs after the list has dealt with the click
    // itself.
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
