#include "prt_msg.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QWindow>

#include "platform/screen_place.h"

namespace oxprint {

namespace {

constexpr int kClientWidth = 414;
constexpr int kClientHeight = 51;
// How long the box waits to be on the screen before the job goes on without it.
constexpr int kShowWaitMs = 500;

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
    // The job that follows keeps the event loop from running: the box must be up before it.
    QElapsedTimer waited;
    waited.start();
    while (!exposed() && waited.elapsed() < kShowWaitMs)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
}

bool TPrtMsg::exposed() const {
    return windowHandle() && windowHandle()->isExposed();
}

void TPrtMsg::say(const QString& text) {
    Msg->setText(text);
    if (exposed()) Msg->repaint();
}

}  // namespace oxprint
