#include "platform/list_box.h"

namespace oxplatform {

ListBox::ListBox(QWidget* parent) : QListView(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void ListBox::setRowModel(QAbstractItemModel* model) {
    setModel(model);
    auto userChange = [this] {
        if (!quiet_) userChanged_ = true;
    };
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, userChange);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, userChange);
}

QModelIndex ListBox::indexOf(int row) const {
    return model()->index(row, 0);
}

int ListBox::ItemIndex() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void ListBox::setItemIndex(int row) {
    const Quiet quiet(*this);
    selectionModel()->setCurrentIndex(indexOf(row), QItemSelectionModel::NoUpdate);
}

bool ListBox::Selected(int row) const {
    return row >= 0 && row < model()->rowCount() && selectionModel()->isSelected(indexOf(row));
}

void ListBox::setSelected(int row, bool selected) {
    if (row < 0 || row >= model()->rowCount()) return;
    const Quiet quiet(*this);
    selectionModel()->select(
        indexOf(row), selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

int ListBox::SelCount() const {
    return int(selectionModel()->selectedRows().size());
}

void ListBox::DeselectAll() {
    const Quiet quiet(*this);
    selectionModel()->clearSelection();
}

void ListBox::userChanged(int) {
    if (OnClick) OnClick();
}

template <typename Input>
void ListBox::userInput(Input input) {
    const int before = ItemIndex();
    userChanged_ = false;
    input();
    if (!userChanged_) return;
    userChanged_ = false;
    userChanged(before);
}

void ListBox::mousePressEvent(QMouseEvent* event) {
    userInput([&] { QListView::mousePressEvent(event); });
}

void ListBox::mouseReleaseEvent(QMouseEvent* event) {
    userInput([&] { QListView::mouseReleaseEvent(event); });
}

void ListBox::mouseMoveEvent(QMouseEvent* event) {
    userInput([&] { QListView::mouseMoveEvent(event); });
}

void ListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    userInput([&] { QListView::mouseDoubleClickEvent(event); });
}

void ListBox::keyPressEvent(QKeyEvent* event) {
    userInput([&] { QListView::keyPressEvent(event); });
}

}  // namespace oxplatform
