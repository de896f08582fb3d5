// The file list: the files of one folder that a mask takes, sorted by name as type-ahead
// expects (platform/file_names.h), one name a row, with multiple selection. It can be bound to
// a file name field, into which it writes the current file's name whenever its current item
// changes.
//
// Events, as the windows bind them: OnClick runs whenever the user changes the selection or the
// current item (mouse or keys); OnChange runs after every re-read of the folder and after a user
// action that moved the current item, once the bound field has been written; OnDblClick on a
// double-click; OnEnter when the list receives the focus; OnMouseDown at every mouse press, with
// the keys held, before the list acts on it. Changes made through the functions below raise no
// event except OnChange after a re-read.
//
// With dragging enabled (QAbstractItemView::setDragEnabled), moving the mouse with the button
// down drags the selected files as a FileDrag, which a drop target of the same program reads;
// the list itself neither moves nor removes anything. OnEndDrag runs once the drag is over,
// dropped or not. UI thread only.
#pragma once

#include <QMimeData>
#include <QPointer>
#include <QStringList>
#include <functional>

#include "platform/file_names.h"
#include "platform/list_box.h"

class QLineEdit;

namespace oxplatform {

class FileList;

// The files a FileList drags: the list they come from and their full paths, in list order.
class FileDrag : public QMimeData {
    Q_OBJECT
  public:
    FileDrag(FileList* source, QStringList paths);
    // The drag's data when it is a file list's drag of this program; none otherwise.
    static const FileDrag* of(const QMimeData* data);

    QPointer<FileList> source;
    QStringList paths;
};

class FileList : public ListBox {
    Q_OBJECT
  public:
    // Lists the current folder with the mask "*.*".
    explicit FileList(QWidget* parent = nullptr);
    ~FileList() override;

    // The folder listed, absolute, without a trailing "/" except for the root. Setting another
    // one (made absolute against the current folder) re-reads the list.
    QString Directory() const { return directory_; }
    void setDirectory(const QString& folder);
    // The masks listed; setting different masks re-reads the list.
    QString Mask() const { return mask_.text(); }
    void setMask(const QString& masks);
    // Which files are listed (all but hidden ones by default); other types re-read the list.
    void setFileTypes(FileTypes types);
    // Reads the folder again and raises OnChange.
    void Update();

    int count() const { return int(names_.size()); }
    const QStringList& Items() const { return names_; }
    // The first visible row, and scrolling so that `row` is it (as far as the list scrolls).
    int TopIndex() const;
    void setTopIndex(int row);
    // The current file: the folder, "/" and the current item's name when that item is selected;
    // empty otherwise.
    QString FileName() const;
    // The full path of `name` in the listed folder.
    QString pathOf(const QString& name) const;
    // Takes the item `row` out of the list, as its file has gone; the other items keep their
    // selection, and the current item stays on the same name where that is still listed.
    void removeItem(int row);
    // Gives the item `row` the name its file now has and moves it to its place in the sorted
    // list, keeping its selection and whether it is the current item.
    void renameItem(int row, const QString& name);
    // Puts `name` in at its place in the sorted list and answers its row, without reading the
    // folder again; the current item and the selection stay on the items they were on.
    int insertItem(const QString& name);

    // The drag of the selected files that the list starts (the caller owns it), and whether one
    // is under way.
    FileDrag* dragData();
    bool Dragging() const { return dragging_; }

    // The file name field the list writes to; none by default.
    void setFileEdit(QLineEdit* edit);
    int ItemHeight() const { return itemHeight_; }
    void setItemHeight(int pixels);
    // When on, the list's height is kept to a whole number of rows.
    void setIntegralHeight(bool on);
    bool IntegralHeight() const { return integralHeight_; }

    std::function<void()> OnChange, OnDblClick, OnEnter, OnEndDrag;
    std::function<void(Qt::KeyboardModifiers keys)> OnMouseDown;

  protected:
    // OnClick, then OnChange when the current item moved.
    void userChanged(int before) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void startDrag(Qt::DropActions supported) override;

  private:
    class Model;
    class RowDelegate;
    void Change();
    void reread();
    void keepIntegralHeight();
    // Where `name` stands in the sorted list.
    int sortedPlace(const QString& name) const;

    QString directory_;
    FileMask mask_;
    FileTypes types_;
    QStringList names_;
    Model* model_;
    QPointer<QLineEdit> fileEdit_;
    int itemHeight_ = 16;
    bool integralHeight_ = false;
    bool sizing_ = false;
    bool dragging_ = false;
};

}  // namespace oxplatform
