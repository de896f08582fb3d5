#include "path_label.h"

#include <QPainter>

namespace oxplatform {

PathLabel::PathLabel(QWidget* parent) : QLabel(parent) {
    // The label keeps its own width; the display style must not size it to the whole path.
    setProperty("autoSize", false);
    setTextFormat(Qt::PlainText);
}

QSize PathLabel::minimumSizeHint() const {
    return QSize(0, sizeHint().height());
}

QSize PathLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    return QSize(fontMetrics().horizontalAdvance(text()), fontMetrics().height()) +
           QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void PathLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width());
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(area, int(alignment()) | Qt::TextSingleLine, shown);
}

}  // namespace oxplatform
