// A menu's items laid out in columns of 26, painted and driven like the menu's own items. QMenu
// cannot break a column at a chosen item, so menus that must (the frame's Window menu, the
// print layout's Insert Image) show their items through this widget, held in a QWidgetAction;
// the items stay QActions (captions, Tags in data(), check marks). Screen readers see the
// widget as a popup menu whose children are the items. UI thread only.
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QAction;
class QMenu;

namespace oxplatform {

class ColumnMenuWidget : public QWidget {
    Q_OBJECT
  public:
    // Shows `items` inside `menu`; a chosen item closes the menu and is triggered.
    ColumnMenuWidget(const QList<QAction*>& items, QMenu* menu);
    ~ColumnMenuWidget() override;

    // True for the item that starts a new column: every 27th, so that a column holds 26.
    static bool startsColumn(int index) { return index > 0 && index % 26 == 0; }

    const QList<QAction*>& items() const { return items_; }
    QSize sizeHint() const override;
    QRect itemRect(int index) const;
    // The item under the keyboard or the mouse, -1 for none.
    int current() const { return current_; }
    // Closes the menu and triggers the item, if it is enabled.
    void choose(int index);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    void layoutItems();
    int itemAt(const QPoint& point) const;
    void setCurrent(int index);
    void moveCurrent(int step);
    int besideCurrent(int direction) const;

    QList<QAction*> items_;
    QPointer<QMenu> menu_;
    QList<QRect> rects_;
    QSize size_;
    int current_ = -1;
};

}  // namespace oxplatform
