// The start-up benchmark's baseline: a plain Qt program that shows a JPEG as simply as Qt
// allows. Arguments: the file, then the width and height of the view to show it in. It decodes
// the file with QImageReader at the size that fits the view (the JPEG reader shrinks with the
// scaled DCT), shows it in a window of the view's size and, once it has painted the picture,
// writes "first picture" and the time since it started to standard error.
#include <QApplication>
#include <QImageReader>
#include <QPainter>
#include <QWidget>
#include <chrono>
#include <cstdio>

namespace {

class PictureWidget final : public QWidget {
  public:
    PictureWidget(QImage picture, std::chrono::steady_clock::time_point started)
        : picture_(std::move(picture)), started_(started) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        const QRect placed(
            QPoint((width() - picture_.width()) / 2, (height() - picture_.height()) / 2),
            picture_.size());
        painter.drawImage(placed, picture_);
        if (stamped_) return;
        stamped_ = true;
        const std::chrono::duration<double, std::milli> after =
            std::chrono::steady_clock::now() - started_;
        std::fprintf(stderr, "first picture %.1f ms after start\n", after.count());
        std::fflush(stderr);
    }

  private:
    QImage picture_;
    std::chrono::steady_clock::time_point started_;
    bool stamped_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    const auto started = std::chrono::steady_clock::now();
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: first_picture_qt file width height\n");
        return 2;
    }
    const QSize view(QString(argv[2]).toInt(), QString(argv[3]).toInt());
    QImageReader reader(QString::fromLocal8Bit(argv[1]));
    reader.setScaledSize(reader.size().scaled(view, Qt::KeepAspectRatio));
    const QImage picture = reader.read();
    if (picture.isNull()) {
        std::fprintf(stderr, "cannot read %s: %s\n", argv[1], qPrintable(reader.errorString()));
        return 1;
    }
    PictureWidget widget(picture, started);
    widget.resize(view);
    widget.show();
    return app.exec();
}
