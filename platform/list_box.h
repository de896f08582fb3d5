// A list box: one text a row in a list view with multiple selection, its rows addressed by
// number, as the file list and the slide show builder's slide list are. Changes of the
// selection or the current row made through the functions below, or inside a Quiet scope, are
// the program's and raise nothing; a change the user makes with the mouse or the keys runs
// userChanged, which raises OnClick. UI thread only.
#pragma once

#include <QListView>
#include <functional>

namespace oxplatform {

class ListBox : public QListView {
    Q_OBJECT
  public:
    explicit ListBox(QWidget* parent = nullptr);

    // The current (focused) row, -1 for none.
    int ItemIndex() const;
    void setItemIndex(int row);
    bool Selected(int row) const;
    void setSelected(int row, bool selected);
    int SelCount() const;
    // Clears the selection of every row.
    void DeselectAll();

    std::function<void()> OnClick;

  protected:
    // Shows `model`'s rows; called once, by the constructor of the list that owns the model.
    void setRowModel(QAbstractItemModel* model);
    QModelIndex indexOf(int row) const;
    // After the user's input changed the selection or the current row, which was `before`.
    virtual void userChanged(int before);

    // While one stands, changes are the program's.
    class Quiet {
      public:
        explicit Quiet(ListBox& list) : quiet_(list.quiet_), was_(list.quiet_) { quiet_ = true; }
        ~Quiet() { quiet_ = was_; }
        Quiet(const Quiet&) = delete;
        Quiet& operator=(const Quiet&) = delete;

      private:
        bool& quiet_;
        bool was_;
    };

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // Runs a user's input through the list and reports what it changed.
    template <typename Input>
    void userInput(Input input);

    bool quiet_ = false;
    bool userChanged_ = false;
};

}  // namespace oxplatform
