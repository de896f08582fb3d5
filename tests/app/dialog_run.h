// Runs a dialog modally through the message seam's modal run, as the program does, with a test
// driving it once it shows.
#pragma once

#include <QDialog>
#include <functional>

#include "platform/message_seam.h"

namespace oxtest {

// Runs `dialog` through `run`, a modal run of the dialog's own that goes through runModal
// (the dialog's run() that answers how it was closed), with `drive` driving it once it shows.
// Answers whether the run had ended when `drive` returned. A run that had not is ended, so
// that a dialog that wrongly stays open fails the test instead of hanging it.
inline bool runDriven(QDialog& dialog, const std::function<void()>& drive,
                      const std::function<void()>& run) {
    bool ended = true;
    oxplatform::setModalHook([&](QDialog*) {
        drive();
        if (dialog.isVisible()) {
            ended = false;
            dialog.done(QDialog::Rejected);
        }
    });
    run();
    oxplatform::setModalHook(nullptr);
    return ended;
}

// As above, run by runModal itself.
inline bool runDriven(QDialog& dialog, const std::function<void()>& drive) {
    return runDriven(dialog, drive, [&] { oxplatform::runModal(&dialog); });
}

}  // namespace oxtest
