#include "filter_list.h"

#include "platform/file_list.h"

namespace oxplatform {

FilterList::FilterList(QWidget* parent) : QComboBox(parent) {
    setProperty("oxKind", QStringLiteral("FilterCombo"));
    setEditable(false);
    connect(this, &QComboBox::activated, this, &FilterList::picked);
}

void FilterList::setFilter(const QString& filter) {
    const QSignalBlocker quiet(this);
    clear();
    masks_.clear();
    const QStringList parts = filter.split(u'|');
    for (int i = 0; i < parts.size(); i += 2) {
        const QString& description = parts[i];
        const QString masks = i + 1 < parts.size() ? parts[i + 1] : QString();
        if (description.isEmpty() && masks.isEmpty()) continue;
        addItem(description);
        masks_.append(masks.isEmpty() ? QStringLiteral("*.*") : masks);
    }
    setCurrentIndex(masks_.isEmpty() ? -1 : 0);
}

QString FilterList::Mask() const {
    return maskAt(currentIndex());
}

QString FilterList::maskAt(int index) const {
    return index >= 0 && index < masks_.size() ? masks_[index] : QStringLiteral("*.*");
}

void FilterList::setFileList(FileList* list) {
    fileList_ = list;
}

void FilterList::picked(int) {
    if (OnClick) OnClick();
    if (fileList_) fileList_->setMask(Mask());
    if (OnChange) OnChange();
}

}  // namespace oxplatform
