// The print layout window for tests: a PDF printer of a known sheet, image buffers of the
// engine standing for image windows, and a link that records what the window asks of the frame.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QPrinter>
#include <QTest>
#include <memory>

#include "app/qstring_printer.h"
#include "control/orvexv.h"
#include "im_api.h"
#include "platform/message_seam.h"
#include "print/print_form.h"
#include "printed_pages.h"
#include "qt_geometry_printer.h"
#include "support/test_images.h"

namespace oxtest {

class PrintFormTest : public ::testing::Test {
  protected:
    // A sheet of 600 x 800 points with margins of 20 points, printed at 144 dots per inch:
    // 1200 x 1600 device pixels, a printable area of 1120 x 1520 at (40, 40), a preview scale
    // of 4, so the preview's sheet is 300 x 400 with the printable area at (10, 10, 280 x 380).
    static constexpr int kDpi = 144;
    void SetUp() override {
        IM_Init(0);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setResolution(kDpi);
        setSheet(QSizeF(600, 800));
        printer.setOutputFileName(QString::fromStdString(dir.file("out.pdf")));
        oxplatform::setMessageResponder([this](const oxplatform::MessageRecord& m) {
            messages.append(m.text);
            return oxplatform::MessageAnswer::Ok;
        });
    }
    void TearDown() override {
        form.reset();
        oxplatform::setMessageResponder(nullptr);
        oxplatform::setModalHook(nullptr);
        IM_DeInit();
    }

    void setSheet(const QSizeF& points,
                  QPageLayout::Orientation orientation = QPageLayout::Portrait) {
        printer.setPageLayout(QPageLayout(QPageSize(points, QPageSize::Point), orientation,
                                          QMarginsF(20, 20, 20, 20), QPageLayout::Point));
    }

    oxprint::PrintFrameLink link() {
        oxprint::PrintFrameLink l;
        l.imageWindows = [this] { return windows; };
        l.showFrame = [this](bool shown) { frameShown.append(shown); };
        l.endProgram = [this] { ++programEnded; };
        l.printersInstalled = [this] { return printers; };
        if (dropPhysicalSize)
            l.readSheet = [](const QPrinter& p) {
                oxprint::PrinterSheet sheet =
                    oxprint::sheetOfLayout(p.pageLayout(), p.resolution());
                sheet.physical.reset();
                return sheet;
            };
        return l;
    }

    oxprint::TPrintForm& open(oxprint::PrintOpening opening, int currentBuffer = -1,
                              QStringList files = {}) {
        oxprint::PrintFormValues values;
        values.opening = opening;
        values.currentBuffer = currentBuffer;
        values.files = std::move(files);
        values.printer = &printer;
        form = std::make_unique<oxprint::TPrintForm>(link(), std::move(values));
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return *form;
    }

    QString imageFile(const std::string& name, int w, int h, uint32_t rgb = 0) {
        const std::string path = dir.file(name);
        writeFile(path, rgb ? makeBmp24(w, h, solidColour(rgb)) : makeBmp24(w, h));
        return QString::fromStdString(path);
    }
    // An image window's image: a buffer of the engine, decoded.
    int imageWindow(const std::string& name, int w = 40, int h = 30, uint32_t rgb = 0) {
        const QString path = imageFile(name, w, h, rgb);
        const int buffer = IM_GetUniqueBuf();
        IM_DefineImage(buffer, path.toUtf8().constData());
        EXPECT_TRUE(decoded(buffer)) << name;
        windows.append({buffer, path});
        return buffer;
    }
    static bool decoded(int buffer) {
        return QTest::qWaitFor([buffer] { return (IM_BufStatus(buffer) & (4 | 8)) != 0; }, 10000) &&
               (IM_BufStatus(buffer) & 4);
    }
    QList<oxim::TOrvexV*> images() const { return form->pageImages(); }
    // The window opened for one image window's image, laid out at `place` and selected.
    oxim::TOrvexV* selectedImageAt(const QRect& place) {
        imageWindow("selected.bmp");
        open(oxprint::PrintOpening::AllImages);
        oxim::TOrvexV* image = images()[0];
        image->setGeometry(place);
        form->ImageShapeEnter(image);
        return image;
    }

    // Mouse input on an image of the page, at a point given in the window's coordinates, as
    // the image lies when the event comes.
    void mouse(QEvent::Type type, oxim::TOrvexV* image, QPoint inWindow,
               Qt::MouseButtons buttons = Qt::LeftButton) {
        const QPoint local = image->mapFrom(form.get(), inWindow);
        QMouseEvent event(type, local, image->mapToGlobal(local),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(image, &event);
    }

    TempDir dir;
    QPrinter printer{QPrinter::HighResolution};
    QList<oxprint::PageSource> windows;
    QList<bool> frameShown;
    int programEnded = 0;
    bool printers = true;
    bool dropPhysicalSize = false;
    QStringList messages;
    std::unique_ptr<oxprint::TPrintForm> form;
};

}  // namespace oxtest
