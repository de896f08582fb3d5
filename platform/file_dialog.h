// The program's file open and save dialogs: Qt's own file dialog (its widgets, which screen
// readers know), run modally through the message seam, so that tests meet it in their modal
// hook and its questions in their message responder. Its filters take masks the way the file
// list does (file_names.h): without regard to letter case, "*.*" also for names without a dot.
// UI thread only.
#pragma once

#include <QFileDialog>
#include <optional>

#include "platform/file_names.h"

namespace oxplatform {

struct FileDialogSetup {
    QString caption;
    QString folder;  // where the dialog starts
    // Descriptions and masks in turn, separated by "|" ("Slide Show Files (*.SLD)|*.SLD|..."),
    // the first entry current.
    QString filter;
    QString defaultSuffix;          // added to a name given without an extension
    bool saving = false;            // a save dialog; otherwise the file picked must exist
    bool confirmOverwrite = false;  // asks before a file that is there is chosen to be saved
    bool confirmCreate = false;     // asks before a file that is not there is chosen
};

class FileDialog : public QFileDialog {
    Q_OBJECT
  public:
    FileDialog(QWidget* owner, FileDialogSetup setup);

    // The masks of the current filter entry.
    QString Mask() const { return mask_.text(); }

    // Asks what the setup says to ask, and closes only when the answers allow the file.
    void accept() override;

  private:
    void useFilter(int index);

    FileDialogSetup setup_;
    QStringList masks_;
    FileMask mask_;
    class MaskProxy;
    MaskProxy* proxy_ = nullptr;
};

// Runs a dialog for `setup` over `owner`; answers the file chosen, none when cancelled.
std::optional<QString> chooseFile(QWidget* owner, const FileDialogSetup& setup);

}  // namespace oxplatform
