// The sizing frame of the selected image on the print preview: a border of the frame
// thickness around the image, lying just under it, whose edges and corners resize the image
// when dragged, the way a window's own sizing frame does. The image, not the frame, is what the
// layout holds; the frame follows the image wherever it moves or however it is resized.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

namespace oxprint {

class SizingFrame : public QWidget {
    Q_OBJECT
  public:
    // A frame `thickness` wide (left and right) and high (top and bottom), inside `parent`,
    // whose bounds also limit the resizing.
    SizingFrame(QSize thickness, QWidget* parent);

    // Puts the frame around `image` (a child of the same parent), or takes it away (nullptr).
    void attach(QWidget* image);
    QWidget* attached() const { return image_; }
    QSize thickness() const { return thickness_; }

    // The smallest side an image can be sized down to.
    static constexpr int kMinimumSide = 8;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    // Which edges a point of the frame grabs: bits of Qt::Edge.
    Qt::Edges edgesAt(const QPoint& point) const;
    void follow();
    QRect resized(const QRect& image, const QPoint& by) const;

    QSize thickness_;
    QPointer<QWidget> image_;
    Qt::Edges grabbed_;
    QPoint grabPoint_;  // in the parent's coordinates
    QRect grabbedImage_;
};

}  // namespace oxprint
