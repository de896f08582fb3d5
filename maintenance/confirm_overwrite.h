// The question asked before each copy or move onto a file that exists: overwrite it, overwrite
// it and every later one of the same run, skip it, stop the run, or choose another name.
#pragma once

#include <QString>

class QWidget;

namespace oxprefs {
struct DisplayStyle;
}

namespace oxmaintenance {

// Belongs to one run of copies or moves and lives as long as it does.
enum class OverwriteMode {
    Ask,           // every existing destination is asked about
    OverwriteAll,  // the user answered All, or did not want to verify overwrites
};

enum class OverwriteDecision { Proceed, Skip, Cancel };

// The mode a run starts with.
inline OverwriteMode initialOverwriteMode(bool verifyOverwrites) {
    return verifyOverwrites ? OverwriteMode::Ask : OverwriteMode::OverwriteAll;
}

// Whether the copy or move of `source` to `*destination` goes ahead. In OverwriteAll mode it
// does at once. Otherwise, while a file (or a link) of that name exists, TOptionsForm asks,
// captioned "Confirm Overwrite" and showing the source beside the existing file: Yes proceeds,
// All proceeds and sets `*mode` to OverwriteAll, No skips this file, Cancel or the close box
// cancels the run, and Rename asks for another name in TRenameForm and then asks about that
// name (`*destination` changed) or, when the rename is cancelled, the same name again. All is
// offered only when `moreFollow` (more selected files come after this one). The dialogs open
// over `parent`, TOptionsForm styled with `style`. UI thread only.
OverwriteDecision ConfirmOverwrite(const QString& source, QString* destination, OverwriteMode* mode,
                                   bool moreFollow, const oxprefs::DisplayStyle& style,
                                   QWidget* parent = nullptr);

}  // namespace oxmaintenance
