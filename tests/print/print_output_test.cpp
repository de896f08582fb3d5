// Printing checked on the page: two images of pure colours laid out at known places, printed to
// a PDF, the page turned into pixels by pdftoppm at the printer's resolution and each image
// found where the preview put it, for both orientations and every choice of the three lists;
// the "Printing" box, a page without a printer, a file that cannot be written, and where a
// PDF beside an image goes.
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPrintDialog>
#include <QPushButton>

#include "print/print_output.h"
#include "print/prt_msg.h"
#include "print_fixture.h"

namespace {

using oxprint::PrintOpening;
using oxprint::TPrintForm;
using oxtest::PrintFormTest;

constexpr QRgb kRed = 0xFF0000, kBlue = 0x0000FF;
// The places on the preview, in sheet coordinates, of a red image of 40 x 20 and a blue one of
// 30 x 60.
const QRect kRedPlace(20, 30, 100, 100), kBluePlace(130, 150, 60, 90);

class PrintedPageTest : public PrintFormTest {
  protected:
    TPrintForm& layOut() {
        imageWindow("red.bmp", 40, 20, kRed);
        imageWindow("blue.bmp", 30, 60, kBlue);
        TPrintForm& f = open(PrintOpening::AllImages);
        images()[0]->setGeometry(kRedPlace);
        images()[1]->setGeometry(kBluePlace);
        return f;
    }
    // Prints and answers the page's pixels: one device pixel a pixel, from the sheet's corner.
    QImage printed(TPrintForm& f) {
        QTest::mouseClick(f.PrintNowBtn, Qt::LeftButton);
        const QList<QImage> pages = oxtest::pdfPages(printer.outputFileName(), kDpi,
                                                     QString::fromStdString(dir.path().string()));
        EXPECT_EQ(pages.size(), 1);
        return pages.value(0);
    }
    static void expectNear(const QRect& found, const QRect& expected, const char* what) {
        SCOPED_TRACE(what);
        EXPECT_NEAR(found.left(), expected.left(), 2);
        EXPECT_NEAR(found.top(), expected.top(), 2);
        EXPECT_NEAR(found.right(), expected.right(), 2);
        EXPECT_NEAR(found.bottom(), expected.bottom(), 2);
    }
};

TEST_F(PrintedPageTest, EachImageLandsWhereThePreviewShowsItTimesThePreviewScale) {
    // The places the images take inside their boxes, on the preview, for each choice.
    const struct {
        int hAlign, vAlign, scaling;  // list indexes
        QRect red, blue;
    } cases[] = {
        {0, 0, 0, {50, 70, 40, 20}, {145, 165, 30, 60}},    // centred, shrink: as they are
        {1, 1, 1, {20, 30, 100, 50}, {145, 150, 45, 90}},   // right, top, grow
        {2, 2, 2, {20, 30, 100, 100}, {130, 150, 60, 90}},  // left, bottom, stretch
        {2, 1, 0, {20, 30, 40, 20}, {130, 150, 30, 60}},    // left, top
        {1, 2, 0, {80, 110, 40, 20}, {160, 180, 30, 60}},   // right, bottom
        {0, 0, 1, {20, 55, 100, 50}, {137, 150, 45, 90}},   // centred, grow
    };
    for (const QPageLayout::Orientation orientation :
         {QPageLayout::Portrait, QPageLayout::Landscape}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << (orientation == QPageLayout::Portrait ? "portrait " : "landscape ")
                         << c.hAlign << c.vAlign << c.scaling);
            windows.clear();
            setSheet(QSizeF(600, 800), orientation);
            TPrintForm& f = layOut();
            ASSERT_EQ(f.PreviewScale, 4);
            f.HAlign->setCurrentIndex(c.hAlign);
            f.VAlign->setCurrentIndex(c.vAlign);
            f.Scaling->setCurrentIndex(c.scaling);
            const QImage page = printed(f);
            ASSERT_FALSE(page.isNull());
            EXPECT_EQ(page.size(),
                      orientation == QPageLayout::Portrait ? QSize(1200, 1600) : QSize(1600, 1200));
            auto onPaper = [](const QRect& preview) {
                return QRect(preview.topLeft() * 4, preview.size() * 4);
            };
            expectNear(oxtest::areaOf(page, kRed), onPaper(c.red), "red");
            expectNear(oxtest::areaOf(page, kBlue), onPaper(c.blue), "blue");
        }
    }
}

TEST_F(PrintedPageTest, AnImageLyingOverAnotherOnThePreviewLiesOverItOnPaper) {
    TPrintForm& f = layOut();
    f.Scaling->setCurrentIndex(2);
    images()[1]->setGeometry(60, 60, 100, 100);  // blue over the red's lower right
    f.ImageShapeEnter(images()[0]);              // selecting red puts it on top
    const QImage page = printed(f);
    expectNear(oxtest::areaOf(page, kRed), QRect(80, 120, 400, 400), "red, whole");
    EXPECT_TRUE(oxtest::nearColour(page.pixel(450, 450), kRed))
        << "where they overlap, red is on top";
}

TEST_F(PrintedPageTest, ThePrintingBoxNamesEachImageThenClosesTheJob) {
    TPrintForm& f = layOut();
    QStringList said;
    struct Recorder : QObject {
        QStringList* said;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint && watched->objectName() == "Msg") {
                auto* box = qobject_cast<oxprint::TPrtMsg*>(watched->parent());
                if (box && box->windowTitle() == "Printing") {
                    const QString text = static_cast<QLabel*>(watched)->text();
                    if (!text.isEmpty() && (said->isEmpty() || said->last() != text))
                        said->append(text);
                }
            }
            return false;
        }
    } recorder;
    recorder.said = &said;
    qApp->installEventFilter(&recorder);
    printed(f);
    qApp->removeEventFilter(&recorder);
    EXPECT_EQ(said, (QStringList{windows[0].fileName, windows[1].fileName, "Closing Print Job"}));
    EXPECT_TRUE(f.isVisible()) << "the layout window stays open";
    EXPECT_TRUE(f.findChildren<oxprint::TPrtMsg*>().isEmpty()) << "the box is freed";
}

TEST_F(PrintedPageTest, WithoutAPrinterPrintAsksForAPdfFileInThePrintDialog) {
    printers = false;
    printer.setOutputFileName(QString());
    TPrintForm& f = layOut();
    int dialogs = 0;
    QString offered;
    oxplatform::setModalHook([&](QDialog* d) {
        if (auto* dialog = qobject_cast<QPrintDialog*>(d)) {
            ++dialogs;
            offered = dialog->printer()->outputFileName();
            dialog->accept();
        }
    });
    const QImage page = printed(f);
    EXPECT_EQ(dialogs, 1);
    const QString beside = QFileInfo(windows[0].fileName).dir().filePath("red.pdf");
    EXPECT_EQ(offered, beside) << "the file offered lies beside the first image";
    EXPECT_EQ(printer.outputFileName(), beside);
    expectNear(oxtest::areaOf(page, kRed), QRect(200, 280, 160, 80), "red");
    // Cancelled, nothing is printed.
    QFile::remove(beside);
    oxplatform::setModalHook([](QDialog* d) {
        if (qobject_cast<QPrintDialog*>(d)) d->reject();
    });
    QTest::mouseClick(f.PrintNowBtn, Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(beside));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(PrintedPageTest, AFileThatCannotBeWrittenIsReportedAndTheLayoutStays) {
    TPrintForm& f = layOut();
    const QString nowhere = QString::fromStdString(dir.file("no such folder/out.pdf"));
    printer.setOutputFileName(nowhere);
    const QRect before = images()[0]->geometry();
    QTest::mouseClick(f.PrintNowBtn, Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "Cannot print to \"" + nowhere + "\".");
    EXPECT_EQ(images()[0]->geometry(), before);
    EXPECT_TRUE(f.PrintNowBtn->isEnabled());
}

TEST_F(PrintedPageTest, AnImageStillDecodingPrintsWholeOnceDecoded) {
    const QString big = imageFile("big.bmp", 1500, 1500, kRed);
    TPrintForm& f = open(PrintOpening::CommandLine, -1, {big});
    f.Scaling->setCurrentIndex(2);
    images()[0]->setGeometry(kRedPlace);
    const QImage page = printed(f);  // at once, while the engine may still be decoding
    expectNear(oxtest::areaOf(page, kRed), QRect(80, 120, 400, 400), "red");
    EXPECT_TRUE(oxtest::nearColour(page.pixel(100, 500), kRed)) << "its bottom rows too";
}

TEST(PdfFileBesideTest, TakesTheImagesNameAndNeverAFileThatIsThere) {
    oxtest::TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string());
    const QString image = folder + "/scan.tif";
    EXPECT_EQ(oxprint::pdfFileBeside(image), folder + "/scan.pdf");
    QFile(folder + "/scan.pdf").open(QIODevice::WriteOnly);
    EXPECT_EQ(oxprint::pdfFileBeside(image), folder + "/scan (2).pdf");
    QFile::link(folder + "/nowhere", folder + "/scan (2).pdf");
    EXPECT_EQ(oxprint::pdfFileBeside(image), folder + "/scan (3).pdf") << "not through a link";
    // An image that is itself named ".pdf" is never printed over.
    QFile(folder + "/photo.pdf").open(QIODevice::WriteOnly);
    EXPECT_EQ(oxprint::pdfFileBeside(folder + "/photo.pdf"), folder + "/photo (2).pdf");
    EXPECT_EQ(oxprint::pdfFileBeside(folder + "/archive.tar.gz"), folder + "/archive.tar.pdf");
}

}  // namespace
