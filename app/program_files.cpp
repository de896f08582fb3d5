#include "program_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace oxapp {

namespace {

constexpr char kHelpFileName[] = "OXView.hlp";

// The installed data folder relative to the installed executable's folder, as the build's
// installation rules place them.
constexpr char kInstalledDataFolder[] = OXVIEW_INSTALLED_DATA_FOLDER;

}  // namespace

ProgramFiles programFiles(const QString& executableFolder) {
    const QDir beside(executableFolder);
    const QString besideHelp = beside.filePath(kHelpFileName);
    const QString installedHelp =
        QDir::cleanPath(beside.filePath(QString(kInstalledDataFolder) + '/' + kHelpFileName));
    if (!QFileInfo::exists(besideHelp) && QFileInfo::exists(installedHelp))
        return {installedHelp, {}};
    return {besideHelp, executableFolder};
}

ProgramFiles programFiles() {
    return programFiles(QCoreApplication::applicationDirPath());
}

}  // namespace oxapp
