// A label for a folder path: it keeps the whole path as its text and, where the path is wider
// than the label, shows it shortened in the middle, so that the root and the last folders stay
// in sight. UI thread only.
#pragma once

#include <QLabel>

namespace oxplatform {

class PathLabel : public QLabel {
    Q_OBJECT
  public:
    explicit PathLabel(QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;
    // One line, whatever word wrapping the display style asks for: the path is shortened, never
    // wrapped.
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return false; }
    int heightForWidth(int) const override { return sizeHint().height(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace oxplatform
