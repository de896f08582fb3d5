#include "prt_msg.h"

#include <QLabel>

#include "platform/screen_place.h"

namespace oxprint {

namespace {

constexpr int kClientWidth = 414;
constexpr int kClientHeight = 51;

}  // namespace

TPrtMsg::TPrtMsg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint) {
    setObjectName("PrtMsg");
    setWindowTitle("Printing");
    setFixedSize(kClientWidth, kClientHeight);
    Msg = new QLabel(this);
    Msg->setObjectName("Msg");
    Msg->setGeometry(0, 0, kClientWidth, kClientHeight);
    Msg->setAlignment(Qt::AlignCenter);
    QFont font("MS Sans Serif");
    font.setPixelSize(13);
    font.setBold(true);
    Msg->setFont(font);
    oxplatform::centreOnScreen(this);
    show();
}

void TPrtMsg::say(const QString& text) {
    Msg->setText(text);
    Msg->repaint();
}

}  // namespace oxprint
