#include "confirm_overwrite.h"

#include <QFileInfo>
#include <QPushButton>

#include "maintenance/options_form.h"
#include "maintenance/rename_form.h"
#include "platform/file_transfer.h"

namespace oxmaintenance {

namespace {

// A link that points nowhere is a name taken too: the copy would replace it.
bool nameTaken(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

OptionsAnswer askAboutOverwriting(const QString& source, const QString& destination,
                                  bool moreFollow, const oxprefs::DisplayStyle& style,
                                  QWidget* parent) {
    TOptionsForm dialog(style, parent);
    dialog.SetupOptions(source, destination,
                        "File \"" + destination + "\" already exists\rOverwrite?", moreFollow, -1);
    dialog.RenameBtn->setVisible(true);
    dialog.setWindowTitle("Confirm Overwrite");
    return dialog.run();
}

void askForAnotherName(QString* destination, QWidget* parent) {
    TRenameForm dialog(QFileInfo(*destination).fileName(), parent);
    if (const auto name = dialog.run())
        *destination = oxplatform::pathInSameFolder(*destination, *name);
}

}  // namespace

OverwriteDecision ConfirmOverwrite(const QString& source, QString* destination, OverwriteMode* mode,
                                   bool moreFollow, const oxprefs::DisplayStyle& style,
                                   QWidget* parent) {
    if (*mode == OverwriteMode::OverwriteAll) return OverwriteDecision::Proceed;
    while (nameTaken(*destination)) {
        switch (askAboutOverwriting(source, *destination, moreFollow, style, parent)) {
            case kOptionsYes:
                return OverwriteDecision::Proceed;
            case kOptionsAll:
                *mode = OverwriteMode::OverwriteAll;
                return OverwriteDecision::Proceed;
            case kOptionsNo:
                return OverwriteDecision::Skip;
            case kOptionsCancel:
                return OverwriteDecision::Cancel;
            case kOptionsRename:
                askForAnotherName(destination, parent);
                break;
        }
    }
    return OverwriteDecision::Proceed;
}

}  // namespace oxmaintenance
