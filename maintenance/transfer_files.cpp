// TFileMaint's one pass over the selected files: deleting, copying or moving each in turn, with
// its questions, and where the list's focus goes afterwards.
#include <QPushButton>

#include "control/orvexv.h"
#include "maintenance/confirm_overwrite.h"
#include "maintenance/file_maint.h"
#include "platform/file_list.h"
#include "platform/file_transfer.h"
#include "platform/folder_list.h"
#include "platform/message_seam.h"

namespace oxmaintenance {

// What one run keeps from one file to the next; it lives as long as the run.
struct TFileMaint::Run {
    Transfer operation;
    QString prefix;
    QString sourceFolder;     // the file list's folder, with a closing "/"
    QString targetFolder;     // the destination folder, with a closing "/"
    QString destinationText;  // a new line, "To " and the destination, for a copy or move
    OverwriteMode overwrite;
    bool askEach;  // false once All is answered, or when nothing is to be verified
    int focus;     // the entry that becomes current after the run
    QStringList failures;
};

namespace {

QString withSlash(const QString& folder) {
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

QString failureText(TFileMaint::Transfer operation, const QString& source,
                    const QString& destination, const QString& reason) {
    switch (operation) {
        case TFileMaint::Transfer::Delete:
            return "Cannot delete the file \"" + source + "\": " + reason + ".";
        case TFileMaint::Transfer::Copy:
            return "Cannot copy the file \"" + source + "\" to \"" + destination + "\": " + reason +
                   ".";
        case TFileMaint::Transfer::Move:
            break;
    }
    return "Cannot move the file \"" + source + "\" to \"" + destination + "\": " + reason + ".";
}

}  // namespace

void TFileMaint::TransferFiles(Transfer operation, const QString& prefix, bool verify) {
    // Nothing selected, nothing to do: the list and its focus stay as they are.
    if (FileListBox1->SelCount() == 0) return;
    const bool toFolder = operation != Transfer::Delete;
    const QString source = FileListBox1->Directory();
    const QString target = DestinationFolder();
    if (toFolder && target == source) {  // a file copied or moved onto itself
        oxplatform::beep();
        return;
    }
    Run run{.operation = operation,
            .prefix = prefix,
            .sourceFolder = withSlash(source),
            .targetFolder = withSlash(target),
            .destinationText = toFolder ? "\rTo " + withSlash(target) : QString(),
            .overwrite = initialOverwriteMode(VerifyOverwrites->isChecked()),
            .askEach = verify,
            .focus = FileListBox1->ItemIndex(),
            .failures = {}};
    if (processSelection(run)) {
        focusAfterRun(run);
        startPreviewTimer();
    } else if (OrvexV1->Filename().isEmpty() && !CurrentFile().isEmpty()) {
        // A run stopped at the file it had taken out of the preview: the file is still there.
        previewRestart(CurrentFile());
    }
    // Entries went or lost their selection; the commands follow what is left selected.
    SelUpd();
    reportFailures(run.failures);
}

int TFileMaint::nextSelected(int after) const {
    int row = after + 1;
    while (row < FileListBox1->count() && !FileListBox1->Selected(row)) ++row;
    return row;
}

bool TFileMaint::processSelection(Run& run) {
    int row = nextSelected(-1);
    while (row < FileListBox1->count()) {
        int next = nextSelected(row);  // 3.1
        const bool moreFollow = next < FileListBox1->count();
        const QString source = run.sourceFolder + FileListBox1->Items()[row];  // 3.2
        const OptionsAnswer answer = run.askEach ? confirm(run, source, moreFollow) : kOptionsAll;
        if (answer == kOptionsCancel) return false;  // 3.4
        if (answer == kOptionsAll) run.askEach = false;
        if (answer == kOptionsYes || answer == kOptionsAll) {
            const Outcome outcome = run.operation == Transfer::Delete
                                        ? deleteEntry(run, row, source)                 // 3.6
                                        : transferEntry(run, row, source, moreFollow);  // 3.7
            if (outcome == Outcome::Stopped) return false;
            if (outcome == Outcome::Removed) {
                --next;
                --run.focus;
            }
        }
        row = next;  // 3.8
    }
    return true;
}

OptionsAnswer TFileMaint::confirm(const Run& run, const QString& source, bool moreFollow) {
    TOptionsForm dialog(frameLink().style, this);
    dialog.SetupOptions(source, QString(), run.prefix + source + run.destinationText, moreFollow,
                        -1);
    dialog.setWindowTitle(run.prefix);
    return dialog.run();
}

void TFileMaint::clearPreviewOf(const QString& path) {
    if (OrvexV1->Filename() != path) return;
    OrvexV1->setFilename(QString());
    // Nothing is left to page through or to describe.
    HidePageScroll();
    FileInfoPanel->hide();
    resetDetails();
}

TFileMaint::Outcome TFileMaint::deleteEntry(Run& run, int row, const QString& source) {
    clearPreviewOf(source);  // 3.5
    QString reason;
    if (oxplatform::moveToTrashOrDelete(source, &reason) == oxplatform::DeleteResult::Failed) {
        run.failures << failureText(run.operation, source, QString(), reason);
        return Outcome::Kept;
    }
    FileListBox1->removeItem(row);
    return Outcome::Removed;
}

TFileMaint::Outcome TFileMaint::transferEntry(Run& run, int row, const QString& source,
                                              bool moreFollow) {
    QString destination = run.targetFolder + FileListBox1->Items()[row];
    switch (ConfirmOverwrite(source, &destination, &run.overwrite, moreFollow, frameLink().style,
                             this)) {
        case OverwriteDecision::Cancel:
            return Outcome::Stopped;
        case OverwriteDecision::Skip:
            return Outcome::Kept;
        case OverwriteDecision::Proceed:
            break;
    }
    // Only a file that is about to go leaves the preview; a question answered No keeps it.
    clearPreviewOf(source);  // 3.5
    const bool move = run.operation == Transfer::Move;
    const CopyOutcome copied =
        copyShowingProgress({.source = source,
                             .destination = destination,
                             .move = move,
                             .caption = run.prefix,
                             .text = run.prefix + source + "\nTo " + run.targetFolder},
                            this, progressDelay_);
    Outcome outcome = Outcome::Kept;
    if (copied.result == oxplatform::kCopyDone && move) {
        FileListBox1->removeItem(row);
        outcome = Outcome::Removed;
    } else if (copied.result == oxplatform::kCopyDone) {
        FileListBox1->setSelected(row, false);
    } else if (copied.result != oxplatform::kCopyCancelled) {
        run.failures << failureText(run.operation, source, destination, copied.reason);
    }
    return copied.cancelled ? Outcome::Stopped : outcome;
}

void TFileMaint::focusAfterRun(const Run& run) {
    const int count = FileListBox1->count();
    int focus = std::min(run.focus, count - 1);
    const bool removes = run.operation != Transfer::Copy;
    if (removes && focus + 1 >= 0 && focus + 1 < count && FileListBox1->SelCount() == 0) ++focus;
    if (focus < 0 && count > 0) focus = 0;
    if (focus < 0) return;
    FileListBox1->setItemIndex(focus);
    if (focus < FileListBox1->TopIndex()) FileListBox1->setTopIndex(focus);
    previewRestart(FileListBox1->pathOf(FileListBox1->Items()[focus]));
    startPreviewTimer();
    FileListBox1->setSelected(focus, true);
}

void TFileMaint::reportFailures(const QStringList& failures) {
    if (failures.isEmpty()) return;
    oxplatform::showMessage(this, frameLink().programTitle(), failures.join(u'\n'),
                            oxplatform::MessageButtons::Ok, oxplatform::MessageIcon::Error);
}

}  // namespace oxmaintenance
