// The frame's printing: "&Print Image", "Print All &Images" and print mode ("/P") each run the
// print layout window modally, handed the frame's image windows and the program's printer.
#include <QPrinter>

#include "app/program.h"
#include "app/toxview.h"
#include "imaging/control/orvexv.h"
#include "platform/message_seam.h"
#include "print/print_form.h"
#include "print/print_output.h"
#include "viewer/image_window.h"

namespace oxapp {

namespace {

// The callbacks keep a reference to the frame, which must outlive the form that gets the link;
// printMode is copied, so it stays fixed for that form.
oxprint::PrintFrameLink printLink(TOXView& frame, bool printMode,
                                  std::function<bool()> printersInstalled) {
    oxprint::PrintFrameLink link;
    // Follows the NextWindow chain at each call, so the list shows the windows open at that moment
    // and is empty when there are none.
    link.imageWindows = [&frame] {
        QList<oxprint::PageSource> sources;
        for (oxviewer::TImageView* w = frame.FirstWindow; w; w = w->NextWindow)
            sources.append({w->OrvexV1->Buffer(), w->FilePath});
        return sources;
    };
    link.showFrame = [&frame, printMode](bool shown) {
        // A printing copy never shows its frame.
        if (printMode) return;
        if (!shown)
            frame.hide();
        else if (frame.isHidden())
            frame.show();
    };
    link.endProgram = [&frame] { frame.close(); };
    // An empty function counts as false, and the print module's own test takes its place. The
    // explicit std::function gives both branches one type.
    link.printersInstalled = printersInstalled ? std::move(printersInstalled)
                                               : std::function<bool()>(oxprint::printersInstalled);
    return link;
}

}  // namespace

QPrinter& TOXView::Printer() {
    // Made on first use and then kept, so the printing commands share one printer and changes made
    // to it last into the next run.
    if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

void TOXView::Print1Click() {
    // Without a current window the first of the chain is printed; if that is null too, no image
    // window is open and the command does nothing.
    oxviewer::TImageView* window = CurrentWindow ? CurrentWindow : FirstWindow;
    if (!window) return;
    oxprint::PrintFormValues values;
    values.opening = oxprint::PrintOpening::CurrentImage;
    values.currentBuffer = window->OrvexV1->Buffer();
    values.printer = &Printer();
    values.style = program_.style;
    oxprint::TPrintForm form(printLink(*this, program_.PrintMode, setup_.printersInstalled),
                             std::move(values), this);
    oxplatform::runModal(&form);
}

void TOXView::PrintImage1Click() {
    PrintAllImages = true;
    {
        // The block destroys the form before PrintAllImages is cleared, so the flag still holds
        // while the form is torn down.
        oxprint::PrintFormValues values;
        values.opening = oxprint::PrintOpening::AllImages;
        values.printer = &Printer();
        values.style = program_.style;
        oxprint::TPrintForm form(printLink(*this, program_.PrintMode, setup_.printersInstalled),
                                 std::move(values), this);
        oxplatform::runModal(&form);
    }
    PrintAllImages = false;
}

void TOXView::runPrintMode() {
    oxprint::PrintFormValues values;
    values.opening = oxprint::PrintOpening::CommandLine;
    {
        // The names are taken and an empty list left in one step under the lock, so none is taken
        // twice. The lock ends with this block; held through the modal run, it would block
        // adoptCommandLine until the window closed.
        std::lock_guard lock(program_.PendingLock);
        if (program_.PendingFiles) values.files = std::exchange(*program_.PendingFiles, {});
    }
    values.printer = &Printer();
    values.style = program_.style;
    // The frame is never shown, so the window stands on its own.
    oxprint::TPrintForm form(printLink(*this, program_.PrintMode, setup_.printersInstalled),
                             std::move(values));
    oxplatform::runModal(&form);
}

}  // namespace oxapp
