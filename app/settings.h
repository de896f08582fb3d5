// The settings store: every setting the program keeps between runs, in one INI-kind file.
// The frame reads them once at start-up and writes them once when it closes; dialogs change the
// variables in memory between. The variables and the file's name live in the Program
// (program.h); these functions are handed them. Everything here runs on the user-interface
// thread and blocks on the file.
#pragma once

#include <QRect>
#include <QString>
#include <Qt>

#include "control/orvexv.h"
#include "maintenance/verify_options.h"
#include "viewer/view_defaults.h"

class QWidget;

namespace oxprefs {
struct DisplayStyle;
}

namespace oxapp {

// The program-wide variables, each named by its key. Before ReadSettings they hold zero values;
// ReadSettings gives every one the stored value or its default.
struct Settings {
    QString StartupDirectory;    // folder the program starts in
    int SlideShowSlides = 0;     // images per slide, 1 to 4
    bool ShowFileNames = false;  // slide show options
    bool ShowTitleBar = false;
    oxim::TAttributesSet DefaultAttributes = 0;  // attribute byte of new image views
    int SuspendMask = 0;  // input kinds that pause decoding (IM_SetSuspendMask)
    bool SlideRemoveBadFiles = false;
    bool SlideRotatedPattern = false;
    bool SlideRandomize = false;
    int SlideTime = 0;   // minimum time between slides, milliseconds
    int ImageInfoX = 0;  // top left corner of the image info box
    int ImageInfoY = 0;
    int Scaling = 0;                                   // scale code of new image views (0 .. -4)
    oxim::TIM_ALignH AlignH = oxim::IM_ALIGNH_CENTER;  // the control's codes, not the stored ones
    oxim::TIM_AlignV AlignV = oxim::IM_ALIGNV_CENTER;
    // MiB that all decoded pictures may take together (IM_SetPictureMemory); 0, the default,
    // is half of the machine's physical memory.
    int PictureMemoryMB = 0;
    // MiB past which a picture at its file's own depth is held as tiles decoded on demand
    // (IM_SetTileLimit); 256 by default.
    int TileLimitMB = 256;
};

// The defaults new image views take: Scaling, AlignH, AlignV and DefaultAttributes.
oxviewer::ViewDefaults viewDefaults(const Settings& values);

// Where the settings file may live.
struct SettingsLocations {
    QString programFolder;        // the executable's folder; empty for an installed copy
    QString configFolder;         // the user's configuration folder for the program
    QString systemProfileFolder;  // the folder of the system profile "Win.ini"

    // The executable's folder (none for an installed copy, program_files.h),
    // QStandardPaths::AppConfigLocation (which follows the application's name) and
    // QStandardPaths::GenericConfigLocation.
    static SettingsLocations standard();
};

// Chooses the settings file and answers it: "OXView.ini" in the program folder when there is one
// and the file can be written there; otherwise "OXView.ini" in the configuration folder, first
// seeded with a copy of the program folder's file if that exists and the copy does not, so that
// no setting is lost. When the chosen file does not exist yet but the system profile holds the
// key "DitherFast" in the settings section, the system profile is the settings file instead.
// Temporary files that a killed save left beside the chosen file are removed (see
// removeStaleTemporaries).
QString chooseSettingsFile(const SettingsLocations& where = SettingsLocations::standard());

// What WriteSettings records of the main frame: its state and, when normal, its bounds.
struct FrameState {
    Qt::WindowStates state;
    QRect bounds;
};
FrameState frameState(const QWidget& frame);

// Reads every key of `file` into `values` and the display style tables of `style`. Missing keys,
// "*", empty values and numbers that are not numbers take the key's default; nothing is shown, so
// that start-up always goes on. May change the process's current folder to StartupDirectory. A
// settings file that is there but cannot be read (no permission, not a regular file, too large)
// gives every default too; the answer is then the message that tells the user so, and the caller
// should not write the settings over that file. Answers an empty text otherwise.
QString ReadSettings(const QString& file, Settings& values, oxprefs::DisplayStyle& style);

// Writes every key of `values`, `style` and `frame` into `file`, in the file's order, through one
// atomic save. A failure is reported once in a message box (no owner, captioned with the program
// title) and leaves the old file as it was; answers whether the file was written.
bool WriteSettings(const QString& file, const Settings& values, const oxprefs::DisplayStyle& style,
                   const FrameState& frame);

// The image maintenance window's confirmation options, which it reads when it is created and
// writes when it is destroyed.
using VerifyOptions = oxmaintenance::VerifyOptions;
VerifyOptions readVerifyOptions(const QString& file);
// Writes the four keys and keeps the rest of the file; failures are reported as WriteSettings
// reports them.
bool writeVerifyOptions(const QString& file, const VerifyOptions& options);

}  // namespace oxapp
