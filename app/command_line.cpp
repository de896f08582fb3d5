#include "command_line.h"

#include <QDir>
#include <QFileInfo>

#include "app/program_state.h"
#include "app/titles.h"
#include "platform/message_seam.h"

namespace oxapp {

namespace {

QString absoluteName(const QString& argument, const QString& typedIn) {
    return QDir::cleanPath(QDir(typedIn).absoluteFilePath(argument));
}

// A switch letter and the flag it sets.
struct SwitchRow {
    QChar letter;
    bool CommandLine::*flag;
};

constexpr SwitchRow kSwitches[] = {
    {u'A', &CommandLine::HandOff},
    {u'F', &CommandLine::KeepMaximized},
    {u'M', &CommandLine::MaximizeFirstImage},
    {u'P', &CommandLine::PrintMode},
};

// Absolute paths begin with "/" as switches do; an argument counts as a path when it names
// something that exists, or when it has a second "/" and so cannot be a switch of two letters.
bool isPath(const QString& argument, const QString& typedIn) {
    if (!argument.startsWith(u'/')) return true;
    if (argument.indexOf(u'/', 1) > 0) return true;
    return QFileInfo::exists(absoluteName(argument, typedIn));
}

void tell(const QString& text) {
    oxplatform::showMessage(nullptr, ProgramTitle(), text, oxplatform::MessageButtons::Ok);
}

void readName(const QString& argument, const QString& typedIn, CommandLine& result) {
    const QString name = absoluteName(argument, typedIn);
    if (CheckPath(name) == 1)
        result.PendingFiles.append(name);
    else
        tell("File \"" + argument + "\" not found.");
}

void readSwitch(const QString& argument, CommandLine& result) {
    if (argument.size() == 2) {
        const QChar letter = argument.at(1).toUpper();
        for (const SwitchRow& row : kSwitches) {
            if (row.letter == letter) {
                result.*row.flag = true;
                return;
            }
        }
    }
    tell("Invalid Command Line Switch \"" + argument + "\" - Ignored.");
}

}  // namespace

int CheckPath(const QString& path) {
    if (path.isEmpty()) return 0;
    const QFileInfo info(path);
    if (!info.exists()) return 0;
    return info.isDir() ? 2 : 1;
}

CommandLine readCommandLine(const QStringList& arguments, const QString& typedIn) {
    CommandLine result;
    for (const QString& argument : arguments) {
        if (isPath(argument, typedIn))
            readName(argument, typedIn, result);
        else
            readSwitch(argument, result);
    }
    if (result.PrintMode) result.HandOff = false;
    if (!result.PendingFiles.isEmpty() && !result.KeepMaximized) result.StartMaximized = false;
    return result;
}

void adoptCommandLine(const CommandLine& commandLine) {
    {
        std::lock_guard lock(PendingLock);
        if (PendingFiles) PendingFiles->append(commandLine.PendingFiles);
    }
    PrintMode = commandLine.PrintMode;
    MaximizeFirstImage = commandLine.MaximizeFirstImage;
    StartMaximized = commandLine.StartMaximized;
}

}  // namespace oxapp
