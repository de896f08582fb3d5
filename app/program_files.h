// Where the program finds its own files. A copy run from its build folder has its help file
// beside it and may keep its settings there. An installed copy (the executable in <prefix>/bin,
// its help file in <prefix>/share/oxview) shares those folders with every user, so its settings
// live only in each user's configuration folder, even for a user who could write beside it.
#pragma once

#include <QString>

namespace oxapp {

struct ProgramFiles {
    QString helpFile;        // "OXView.hlp"
    QString settingsFolder;  // the folder whose "OXView.ini" may hold the settings; empty: none
};

// The files of a program whose executable is in `executableFolder`: installed when its help file
// is not beside it but in the installed data folder, else as in a build folder.
ProgramFiles programFiles(const QString& executableFolder);

// The files of this process's executable. Needs the application object.
ProgramFiles programFiles();

}  // namespace oxapp
