// The filter list: named file masks ("TIFF (*.TIF)" for "*.TIF"), one of them current. When the
// user picks an entry, OnClick runs, then the file list bound to it takes the entry's masks and
// OnChange runs. Setting the entry from code raises nothing and leaves the file list alone.
// UI thread only.
#pragma once

#include <QComboBox>
#include <QPointer>
#include <functional>

namespace oxplatform {

class FileList;

class FilterList : public QComboBox {
    Q_OBJECT
  public:
    explicit FilterList(QWidget* parent = nullptr);

    // Description and masks in turn, separated by "|": "All Files (*.*)|*.*|BitMap|*.BMP". A
    // description without masks takes "*.*". The first entry becomes current.
    void setFilter(const QString& filter);
    // The current entry's masks ("*.*" without entries).
    QString Mask() const;
    QString maskAt(int index) const;

    void setFileList(FileList* list);

    std::function<void()> OnClick, OnChange;

  private:
    void picked(int index);

    QStringList masks_;
    QPointer<FileList> fileList_;
};

}  // namespace oxplatform
