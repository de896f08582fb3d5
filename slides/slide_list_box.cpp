/*
 * Shows the chosen slides by way of a model that holds no rows of its own but reads entries_ and
 * the shown folder from the list box. Each change to entries_ is therefore passed to the model as
 * a callable, which runs between the model's begin and end notices, so that views never see a
 * count that disagrees with what was announced. Row height comes from one function, used both by
 * the delegate and by the whole-row sizing.
 */
#include "slides/slide_list_box.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <algorithm>

#include "platform/whole_rows.h"

namespace oxslides {

// The rows as the list shows them; screen readers read the same texts.
class SlideListBox::Model : public QAbstractListModel {
  public:
    explicit Model(const SlideListBox* list) : QAbstractListModel(nullptr), list_(list) {}
    int rowCount(const QModelIndex& parent) const override {
        // The list is flat: only the invisible root has rows.
        return parent.isValid() ? 0 : list_->count();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= list_->count()) return {};
        if (role == Qt::DisplayRole) return list_->shownText(index.row());
        // A path cut off at the list's edge is read whole in its tip.
        if (role == Qt::ToolTipRole) return list_->entry(index.row()).FullPath();
        return {};
    }
    // The range is announced before `change` runs and is inclusive at both ends: two entries added
    // to a list of three give first = 3 and last = 4.
    template <typename Change>
    void insertRows(int first, int last, Change change) {
        beginInsertRows({}, first, last);
        change();
        endInsertRows();
    }
    template <typename Change>
    void removeRow(int row, Change change) {
        beginRemoveRows({}, row, row);
        change();
        endRemoveRows();
    }
    template <typename Change>
    void reset(Change change) {
        beginResetModel();
        change();
        endResetModel();
    }
    void allChanged() {
        // An empty list has no first or last index to name, so nothing is sent.
        if (list_->count() > 0) emit dataChanged(index(0), index(list_->count() - 1));
    }

  private:
    const SlideListBox* list_;
};

// Rows as wide as the list, so that a longer text is cut off at its edge and the list never
// scrolls sideways.
class SlideListBox::RowDelegate : public QStyledItemDelegate {
  public:
    explicit RowDelegate(SlideListBox* list) : QStyledItemDelegate(list), list_(list) {}
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        // The viewport's width leaves out the frame and a visible scroll bar, so a row fits
        // exactly.
        return QSize(list_->viewport()->width(), list_->rowHeight());
    }

  private:
    const SlideListBox* list_;
};

SlideListBox::SlideListBox(QWidget* parent) : ListBox(parent), model_(new Model(this)) {
    // The model was made without a parent; from here the list owns and deletes it.
    model_->setParent(this);
    setRowModel(model_);
    setItemDelegate(new RowDelegate(this));
    // Lays the rows out again on each resize, since their width follows the viewport.
    setResizeMode(QListView::Adjust);
    // A path wider than the list is cut off at its edge; the list never scrolls sideways.
    setTextElideMode(Qt::ElideNone);
    setWordWrap(false);
}

SlideListBox::~SlideListBox() = default;

void SlideListBox::append(const SlideEntry& entry) {
    append(std::vector<SlideEntry>{entry});
}

void SlideListBox::append(const std::vector<SlideEntry>& entries) {
    // With no entries the last row would come before the first, which is not a valid range to
    // announce.
    if (entries.empty()) return;
    const Quiet quiet(*this);
    const int first = count();
    model_->insertRows(first, first + int(entries.size()) - 1,
                       [&] { entries_.insert(entries_.end(), entries.begin(), entries.end()); });
}

void SlideListBox::removeAt(int row) {
    if (row < 0 || row >= count()) return;
    const Quiet quiet(*this);
    model_->removeRow(row, [&] { entries_.erase(entries_.begin() + row); });
}

void SlideListBox::clear() {
    const Quiet quiet(*this);
    model_->reset([&] { entries_.clear(); });
}

// A row out of range leaves the current selection as it is.
void SlideListBox::selectOnly(int row) {
    if (row < 0 || row >= count()) return;
    const Quiet quiet(*this);
    selectionModel()->setCurrentIndex(indexOf(row), QItemSelectionModel::ClearAndSelect);
}

void SlideListBox::setShownFolder(const TSlideFolder* folder) {
    // Set before the model's notice, because views answer it by asking for the texts again.
    shownFolder_ = folder;
    model_->allChanged();
    viewport()->update();
}

QString SlideListBox::shownText(int row) const {
    const SlideEntry& e = entry(row);
    // Folders are compared by record address, not by text, so both sides must come from the same
    // SlideFolders. With "/a/" shown, its x.jpg reads "x.jpg", while one from "/b/" reads
    // "/b/x.jpg".
    return e.Folder == shownFolder_ ? e.Name : e.FullPath();
}

int SlideListBox::rowHeight() const {
    // A font 20 pixels high gives rows of 20; one of 13 leaves them at 16.
    return std::max(kItemHeight, fontMetrics().height());
}

// Turning it on fits the height at once; turning it off leaves the present height.
void SlideListBox::setIntegralHeight(bool on) {
    integralHeight_ = on;
    keepIntegralHeight();
}

void SlideListBox::keepIntegralHeight() {
    if (integralHeight_) oxplatform::keepWholeRows(*this, rowHeight(), sizing_);
}

void SlideListBox::resizeEvent(QResizeEvent* event) {
    ListBox::resizeEvent(event);
    keepIntegralHeight();
}

}  // namespace oxslides
