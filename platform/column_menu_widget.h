// The widget that shows a column menu's items (column_menu.h): laid out in columns of 26 that
// stay within the screen, painted and driven like a menu's own items; and the rules of the
// items' captions.
//
// An item's caption says its access key in one of two ways: a command's caption marks it with
// "&" ("&Tile"); an entry with a plain caption (setPlainCaption: a window's "12 /path/a&b.tif")
// is shown as it is, and its access key is its first character, the first digit of its number.
//
// UI thread only.
#pragma once

#include <QList>
#include <QMenu>
#include <QPointer>
#include <QWidget>

class QAction;
class QKeyEvent;

namespace oxplatform {

// Marks `item` as an entry whose caption is plain text rather than a caption with "&".
void setPlainCaption(QAction* item);
bool hasPlainCaption(const QAction* item);
// A caption with "&" as it is read out: without the "&" that marks its access key.
QString withoutAccessMark(const QString& caption);
// The item's caption as it is read out and listed.
QString readableCaption(const QAction* item);

// Menu items laid out in columns, painted and driven like a menu's own items.
class ColumnMenuWidget : public QWidget {
    Q_OBJECT
  public:
    // Shows its items inside `menu`.
    explicit ColumnMenuWidget(QMenu* menu);

    // True for the item that starts a new column: every 27th, so that a column holds 26.
    static bool startsColumn(int index) { return index > 0 && index % 26 == 0; }

    // Lays out `items` in order; when they do not all fit in `room` (the screen's available
    // size), `more` takes the last place shown.
    void layOut(const QList<QAction*>& items, QAction* more, QSize room);
    QSize sizeHint() const override;

    QMenu* menu() const { return menu_; }
    // Every item laid out, shown or not.
    const QList<QAction*>& items() const { return items_; }
    // The items shown, in order; the last is the "more" item when not every item fits.
    const QList<QAction*>& shown() const { return shown_; }
    QRect itemRect(int index) const;
    int itemAt(const QPoint& point) const;
    // The highlighted item, -1 for none.
    int current() const { return current_; }
    // The caption as painted: a command's own, or an entry's text with its first character as
    // its access key.
    QString paintedCaption(int index) const;
    // The key that chooses the item in the open menu (0 for none).
    QChar accessKey(int index) const;
    // Runs the item as a click does: the menu and the menus it hangs from close, then the item's
    // command runs.
    void choose(int index);
    // The open menu's keys; true when the key was the menu's.
    bool handleKey(QKeyEvent* event);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    static QString paintedCaptionOf(const QAction* item);
    QSize itemSize(const QAction* item) const;
    void setCurrent(int index);
    void moveCurrent(int step);
    bool moveAcross(int direction);
    bool chooseByKey(QChar key);

    QPointer<QMenu> menu_;
    QList<QAction*> items_;
    QList<QAction*> shown_;
    QList<QRect> rects_;
    QSize size_;
    int maxItemWidth_ = 0;
    int current_ = -1;
};

}  // namespace oxplatform
