// Runs a dialog modally through the message seam's modal run, as the program does, with a test
// driving it once it shows.
#pragma once

#include <QDialog>
#include <functional>

#include "platform/message_seam.h"

namespace oxtest {

// Answers whether the run had ended when `drive` returned. A run that had not is ended, so
// that a dialog that wrongly stays open fails the test instead of hanging it.
inline bool runDriven(QDialog& dialog, const std::function<void()>& drive) {
    bool ended = true;
    oxplatform::setModalHook([&](QDialog*) {
        drive();
        if (dialog.isVisible()) {
            ended = false;
            dialog.done(QDialog::Rejected);
        }
    });
    oxplatform::runModal(&dialog);
    oxplatform::setModalHook(nullptr);
    return ended;
}

}  // namespace oxtest
