// OXView: each file named on the command line opens in a window of its own inside one frame,
// shrunk to fit and repainted as it decodes.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include "im_api.h"

namespace {

class ImagePane : public QWidget {
public:
    explicit ImagePane(const QString& path) : path_(path) {
        buffer_ = IM_GetUniqueBuf();
        IM_DefineImage(buffer_, path.toUtf8().constData());
        setMinimumSize(160, 120);
        connect(&poll_, &QTimer::timeout, this, &ImagePane::pollStatus);
        poll_.start(100);
    }
    ~ImagePane() override { IM_DefineImage(buffer_, ""); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        const int status = IM_BufStatus(buffer_);
        if (status & 8) {
            char text[256];
            IM_GetMessage(IM_RetCode(buffer_), text, sizeof text);
            painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap,
                             QString("Error(%1) - %2").arg(IM_RetCode(buffer_)).arg(QString::fromUtf8(text)));
            return;
        }
        IM_PaintDC(&painter, buffer_, rect(), QRect(), rect(), 0);
    }

private:
    void pollStatus() {
        const int status = IM_BufStatus(buffer_);
        QString word = (status & 8) ? "Error" : (status & 4) ? "" : (status & 2) ? "Decoding " : "Opening ";
        if (parentWidget()) parentWidget()->setWindowTitle(word + path_);
        update();
        if (status & (4 | 8)) poll_.stop();
    }

    QString path_;
    int buffer_ = -1;
    QTimer poll_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    IM_Init(0);
    int result = 0;
    {
        QMainWindow frame;
        frame.setWindowTitle("OXView");
        auto* area = new QMdiArea;
        frame.setCentralWidget(area);
        for (const QString& argument : app.arguments().mid(1)) {
            const QFileInfo info(argument);
            const QString path = argument.contains("://") ? argument : info.absoluteFilePath();
            auto* window = area->addSubWindow(new ImagePane(path));
            window->setAttribute(Qt::WA_DeleteOnClose);
            window->resize(360, 280);
        }
        area->tileSubWindows();
        frame.resize(1024, 768);
        frame.show();
        result = app.exec();
    }
    IM_DeInit();
    return result;
}
