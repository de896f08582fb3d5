// Answers the dialogs that a piece of code runs one after another (through the message seam's
// modal run), each by the next step of a script, and records what each dialog showed.
#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <deque>
#include <functional>

#include "imaging/control/orvexv.h"
#include "maintenance/options_form.h"
#include "maintenance/rename_form.h"
#include "platform/message_seam.h"

namespace oxtest {

// What one dialog showed when it came up.
struct ShownDialog {
    QString caption;
    QString message;  // TOptionsForm's message; TRenameForm's starting name
    QString first;    // the files TOptionsForm shows
    QString second;
    bool allEnabled = false;
    bool renameShown = false;
    bool renameForm = false;
};

// The hook set in the constructor captures `this`, so the script has to outlive each dialog it
// answers and cannot be copied. The destructor sets the hook to null, not back to an earlier one,
// so keep one script alive at a time, as the tests do with a block around each.
class DialogScript {
  public:
    using Step = std::function<void(QDialog*)>;

    DialogScript() {
        oxplatform::setModalHook([this](QDialog* dialog) { answer(dialog); });
    }
    ~DialogScript() { oxplatform::setModalHook(nullptr); }
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    DialogScript& then(Step step) {
        steps_.push_back(std::move(step));
        return *this;
    }

    // `button` is the object name, not the caption. Only the pointer is captured, so pass a
    // literal or a string that outlives the step. A failed ASSERT leaves just the step; answer()
    // then closes the dialog.
    static Step press(const char* button) {
        return [button](QDialog* dialog) {
            auto* found = dialog->findChild<QPushButton*>(button);
            ASSERT_NE(found, nullptr) << button;
            found->click();
        };
    }
    static Step closeBox() {
        return [](QDialog* dialog) { dialog->close(); };
    }
    // Types `name` into TRenameForm and presses OK.
    static Step rename(const QString& name) {
        return [name](QDialog* dialog) {
            auto* form = qobject_cast<oxmaintenance::TRenameForm*>(dialog);
            ASSERT_NE(form, nullptr) << "the rename dialog, not another";
            form->NewName->setText(name);
            form->OKBtn->click();
        };
    }

    const std::vector<ShownDialog>& shown() const { return shown_; }
    // True once every step has been taken. The destructor does not look at leftover steps.
    bool finished() const { return steps_.empty(); }

  private:
    void answer(QDialog* dialog) {
        // Recorded before the step runs, since the step may change or close the dialog. A dialog
        // beyond the script is recorded too, so shown() counts it.
        shown_.push_back(describe(dialog));
        if (steps_.empty()) {
            ADD_FAILURE() << "a dialog more than the script expected: "
                          << dialog->windowTitle().toStdString();
            dialog->done(QDialog::Rejected);
            return;
        }
        // Taken off the queue before it runs, so that a dialog opened from inside the step gets
        // the next step, not this one again.
        const Step step = std::move(steps_.front());
        steps_.pop_front();
        step(dialog);
        // A step has to end its dialog. Rejecting one left open keeps the code that runs it from
        // waiting for good.
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the step left the dialog open: "
                          << dialog->windowTitle().toStdString();
            dialog->done(QDialog::Rejected);
        }
    }

    static ShownDialog describe(QDialog* dialog) {
        ShownDialog seen;
        seen.caption = dialog->windowTitle();
        if (auto* form = qobject_cast<oxmaintenance::TOptionsForm*>(dialog)) {
            seen.message = form->OptionsLabel->text();
            seen.first = form->OrvexV1->Filename();
            // An empty `second` therefore means that one file was shown, whatever name the hidden
            // view holds.
            if (form->OrvexV2->isVisible()) seen.second = form->OrvexV2->Filename();
            seen.allEnabled = form->All->isEnabled();
            seen.renameShown = form->RenameBtn->isVisible();
        } else if (auto* form = qobject_cast<oxmaintenance::TRenameForm*>(dialog)) {
            seen.renameForm = true;
            seen.message = form->NewName->text();
        }
        return seen;
    }

    std::deque<Step> steps_;
    std::vector<ShownDialog> shown_;
};

}  // namespace oxtest
