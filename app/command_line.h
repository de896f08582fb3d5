// The command line: file names to open, the switches "/A", "/F", "/M" and "/P", and the options
// "--help", "--version" and "--" of a Linux program.
#pragma once

#include <QString>
#include <QStringList>

namespace oxapp {

// What the command line asks for. HandOff and KeepMaximized matter during start-up only.
struct CommandLine {
    QStringList PendingFiles;         // absolute names of existing files, in the order given
    bool HandOff = false;             // "/A": pass the files to the running copy
    bool KeepMaximized = false;       // "/F"
    bool MaximizeFirstImage = false;  // "/M"
    bool PrintMode = false;           // "/P"; clears HandOff
    bool StartMaximized = true;       // false when files were named without "/F"
};

// 0 when `path` does not exist, 2 when it is a folder, 1 otherwise (a file). Follows symbolic
// links, so a dangling link is missing.
int CheckPath(const QString& path);

// What the options beginning with "--" ask for before anything else runs: nothing, or printing
// a text and ending. They are read up to the first "--" alone, after which every argument is a
// file name.
enum class EarlyExit {
    None,           // start the program
    Usage,          // "--help": print usageText() to standard output, status 0
    Version,        // "--version": print versionText() to standard output, status 0
    UnknownOption,  // any other "--word": report it on standard error, status 2
};

struct EarlyRequest {
    EarlyExit exit = EarlyExit::None;
    QString option;  // the argument that decided it
};

// The first of the options above in `arguments` (without the program's own name) decides. Needs
// no application object, display or lock.
EarlyRequest readEarlyOptions(const QStringList& arguments);

QString usageText();
QString versionText();
// The line that reports `option` as unknown.
QString unknownOptionText(const QString& option);

// Reads `arguments` (without the program's own name), typed in the folder `typedIn`. A name
// that is missing or a folder, and a switch that is not one of the four, each bring a message
// box (no owner, captioned with the program title) and are dropped; reading goes on after them.
// Relative names are made absolute against `typedIn` here, so that a later change of the
// current folder cannot make them point elsewhere. After an argument "--" every argument is a
// name, even one beginning with "/". Blocks while a message box shows.
CommandLine readCommandLine(const QStringList& arguments, const QString& typedIn);

class Program;

// Stores the parts that outlive start-up in `program`: the waiting files (appended, under
// PendingLock), PrintMode, MaximizeFirstImage, StartMaximized.
void adoptCommandLine(const CommandLine& commandLine, Program& program);

}  // namespace oxapp
