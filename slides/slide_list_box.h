// SelSldListBox, the builder's list of chosen slides: one row per entry, in show order, with
// multiple selection. Each entry is a file name and the record of the folder it was chosen from
// (slide_list.h). A row shows the bare name when its folder is the one the builder's file list
// shows, else the whole path; the row is drawn with the list's font and colours (the highlight
// colours when selected), its text cut off at the right edge, as screen readers read it too.
//
// Changes made through the functions below raise no event; OnClick runs when the user changes
// the selection or the current row (mouse or keys). UI thread only.
#pragma once

#include <functional>
#include <vector>

#include "platform/list_box.h"
#include "slides/slide_list.h"

namespace oxslides {

class SlideListBox : public oxplatform::ListBox {
    Q_OBJECT
  public:
    explicit SlideListBox(QWidget* parent = nullptr);
    ~SlideListBox() override;

    static constexpr int kItemHeight = 16;

    int count() const { return int(entries_.size()); }
    const std::vector<SlideEntry>& entries() const { return entries_; }
    const SlideEntry& entry(int row) const { return entries_[size_t(row)]; }
    void append(const SlideEntry& entry);
    void append(const std::vector<SlideEntry>& entries);
    void removeAt(int row);
    void clear();

    // The row made current and the only one selected.
    void selectOnly(int row);

    // The folder whose entries show as bare names; every row is drawn again.
    void setShownFolder(const TSlideFolder* folder);
    const TSlideFolder* shownFolder() const { return shownFolder_; }
    // The text row `row` shows (SelSldListBoxDrawItem).
    QString shownText(int row) const;

    // The height of a row: the list's fixed height, or the font's when the display style's font
    // is taller.
    int rowHeight() const;
    // When on, the list's height is kept to a whole number of rows.
    void setIntegralHeight(bool on);
    bool IntegralHeight() const { return integralHeight_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    class Model;
    class RowDelegate;

    void keepIntegralHeight();

    std::vector<SlideEntry> entries_;
    const TSlideFolder* shownFolder_ = nullptr;
    Model* model_;
    bool integralHeight_ = false;
    bool sizing_ = false;
};

}  // namespace oxslides
