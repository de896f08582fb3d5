// Printing from the layout window: where the page goes, then every image painted through
// IM_PaintDC at its place on the preview multiplied by the preview scale.
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>

#include "control/orvexv.h"
#include "im_api.h"
#include "platform/message_seam.h"
#include "platform/screen_cursor.h"
#include "print/print_form.h"
#include "print/print_output.h"
#include "print/prt_msg.h"

namespace oxprint {

namespace {

constexpr int kDecodePollMs = 20;

// True while the buffer waits for its decode or decodes: painted now, it would print only the
// rows that are ready.
bool stillDecoding(int buffer) {
    const int status = IM_BufStatus(buffer);
    const bool defined = status & IM_STATUS_DEFINED, opened = status & IM_STATUS_OPENED;
    const bool decoded = status & IM_STATUS_DECODED, failed = status & IM_STATUS_ERROR;
    const bool decoding = status & IM_STATUS_DECODING;
    return defined && !decoded && !failed && (decoding || !opened);
}

void waitForPicture(int buffer) {
    while (stillDecoding(buffer)) {
        QEventLoop pause;
        QTimer::singleShot(kDecodePollMs, &pause, &QEventLoop::quit);
        pause.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

}  // namespace

void TPrintForm::PrintNowBtnClick() {
    ImageShapeExit();
    const bool printers = link_.printersInstalled ? link_.printersInstalled() : printersInstalled();
    if (!printers) {
        if (values_.opening == PrintOpening::CommandLine && !values_.files.isEmpty()) {
            values_.printer->setOutputFormat(QPrinter::PdfFormat);
            values_.printer->setOutputFileName(pdfFileBeside(values_.files.first()));
        } else if (!choosePdfFile()) {
            return;
        }
    }
    printPage();
}

bool TPrintForm::choosePdfFile() {
    QPrinter& printer = *values_.printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    // The file chosen before is offered again (the dialog asks before writing over it); the
    // first time, a file beside the first image.
    if (printer.outputFileName().isEmpty()) {
        const QList<oxim::TOrvexV*> images = pageImages();
        const QString first = images.isEmpty() ? QString() : images.first()->Filename();
        printer.setOutputFileName(first.isEmpty() ? QDir::home().filePath("print.pdf")
                                                  : pdfFileBeside(first));
    }
    QPrintDialog dialog(&printer, this);
    const bool accepted = oxplatform::runModal(&dialog) == QDialog::Accepted;
    // The dialog may have changed the paper or its orientation.
    printerChanged();
    return accepted && !printer.outputFileName().isEmpty();
}

void TPrintForm::printPage() {
    QPrinter& printer = *values_.printer;
    QPainter painter;
    if (!painter.begin(&printer)) {
        const QString target = printer.outputFormat() == QPrinter::PdfFormat
                                   ? printer.outputFileName()
                                   : printer.printerName();
        oxplatform::showMessage(this, windowTitle(), "Cannot print to \"" + target + "\".",
                                oxplatform::MessageButtons::Ok, oxplatform::MessageIcon::Error);
        return;
    }
    TPrtMsg box(this);
    oxplatform::setBusyCursor();
    // Preview pixels onto device pixels: the sheet's corner is the printing offset before the
    // printable area's, and one preview pixel is PreviewScale device pixels. The engine then
    // fits each image into its place as the preview does, so an image smaller than its place
    // prints at the size the preview shows rather than at its pixel count at the printer's
    // resolution, and lands on its device rectangle.
    painter.translate(-PrintOffset);
    painter.scale(PreviewScale, PreviewScale);
    for (oxim::TOrvexV* control : pageImages()) {
        const QRect place = control->geometry();
        box.say(control->Filename());
        waitForPicture(control->Buffer());
        IM_PaintDC(&painter, control->Buffer(), place, QRect(QPoint(0, 0), place.size()), place,
                   int(PaintFlags));
    }
    box.say("Closing Print Job");
    const bool ended = painter.end();
    oxplatform::setNormalCursor();
    box.close();
    if (!ended)
        oxplatform::showMessage(this, windowTitle(), "The print job could not be finished.",
                                oxplatform::MessageButtons::Ok, oxplatform::MessageIcon::Error);
}

}  // namespace oxprint
