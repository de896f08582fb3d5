// OXView: each file named on the command line opens in a window of its own inside one frame,
// shown through the image view control as it decodes. Options choose how the windows show
// their images (for trying the view modes): --scale, --rotate, --mirror, --attributes, --align,
// --page and --depth (the display depth the views assume).
#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include "im_api.h"
#include "platform/screen_depth.h"
#include "view/orvexv.h"

namespace {

struct ViewChoice {
    int scale = 0;
    int rotate = 0;
    bool mirrorH = false;
    bool mirrorV = false;
    int attributes = 31;
    int page = 0;
    oxim::TIM_ALignH alignH = oxim::IM_ALIGNH_CENTER;
    oxim::TIM_AlignV alignV = oxim::IM_ALIGNV_CENTER;
};

QString captionFor(TOrvexV& control, const QString& path) {
    const int status = IM_BufStatus(control.Buffer());
    if (status & 8) {
        char text[256];
        const int code = IM_RetCode(control.Buffer());
        IM_GetMessage(code, text, sizeof text);
        return QString("Error(%1) - %2 - %3").arg(code).arg(QString::fromUtf8(text), path);
    }
    if (status & 4) return path;
    if (status == 19) return "Decoding " + path;
    if (status & 2) return "Opened " + path;
    return "Opening " + path;
}

QMdiSubWindow* openWindow(QMdiArea& area, const QString& path, const ViewChoice& choice) {
    auto* control = new TOrvexV;
    control->setAttributes(oxim::TAttributesSet(choice.attributes));
    control->setAlignH(choice.alignH);
    control->setAlignV(choice.alignV);
    control->setScale(choice.scale);
    control->setRotate(oxim::TRotateType(choice.rotate & 3));
    control->setMirrorH(choice.mirrorH);
    control->setMirrorV(choice.mirrorV);
    control->setPageNo(choice.page);
    control->setFilename(path);
    QMdiSubWindow* window = area.addSubWindow(control);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle("Opening " + path);
    window->resize(360, 280);
    // The window follows the decoding on its own timer, as the control runs none.
    auto* poll = new QTimer(window);
    QObject::connect(poll, &QTimer::timeout, window, [=] {
        window->setWindowTitle(captionFor(*control, path));
        if (IM_BufStatus(control->Buffer()) & (4 | 8)) poll->stop();
    });
    poll->start(250);
    return window;
}

ViewChoice parseChoice(const QCommandLineParser& parser) {
    ViewChoice choice;
    choice.scale = parser.value("scale").toInt();
    choice.rotate = parser.value("rotate").toInt();
    const QString mirror = parser.value("mirror");
    choice.mirrorH = mirror.contains('h');
    choice.mirrorV = mirror.contains('v');
    choice.attributes = parser.value("attributes").toInt();
    choice.page = parser.value("page").toInt();
    const QString align = parser.value("align").toLower();
    if (align.contains("left")) choice.alignH = oxim::IM_ALIGNH_LEFT;
    if (align.contains("right")) choice.alignH = oxim::IM_ALIGNH_RIGHT;
    if (align.contains("top")) choice.alignV = oxim::IM_ALIGNV_TOP;
    if (align.contains("bottom")) choice.alignV = oxim::IM_ALIGNV_BOTTOM;
    return choice;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("OXView");
    QCommandLineParser parser;
    parser.setApplicationDescription("Shows image files, each in a window of its own.");
    parser.addHelpOption();
    parser.addOptions({
        {"scale", "Zoom in percent (1..5000), or 0 shrink, -1 grow, -2 stretch, -3 fit width, -4 fit height.", "scale", "0"},
        {"rotate", "Quarter turns clockwise (0..3).", "turns", "0"},
        {"mirror", "Mirror: h, v or hv.", "axes", ""},
        {"attributes", "Sum of 1 scroll bars, 2 progressive, 4 anti-aliasing, 8 fast dither, 16 dither.", "bits", "31"},
        {"align", "left, right, top, bottom or a pair such as top-left.", "where", ""},
        {"page", "Page of multi-page files, from 0.", "page", "0"},
        {"depth", "Show as on a display of this many bits a pixel (8 shows the dithering).", "bits", "0"},
    });
    parser.addPositionalArgument("files", "Image files or http(s) addresses.", "[files...]");
    parser.process(app);
    oxplatform::setScreenDepthForTesting(parser.value("depth").toInt());
    const ViewChoice choice = parseChoice(parser);

    IM_Init(0);
    int result = 0;
    {
        QMainWindow frame;
        frame.setWindowTitle("OXView");
        auto* area = new QMdiArea;
        frame.setCentralWidget(area);
        for (const QString& argument : parser.positionalArguments()) {
            const bool web = argument.startsWith("http://", Qt::CaseInsensitive) ||
                             argument.startsWith("https://", Qt::CaseInsensitive);
            openWindow(*area, web ? argument : QFileInfo(argument).absoluteFilePath(), choice);
        }
        area->tileSubWindows();
        frame.resize(1280, 960);
        frame.show();
        result = app.exec();
    }
    IM_DeInit();
    return result;
}
