/*
 * Sorts the arguments into file names and switches, and hands the results that outlast start-up to
 * the Program. For each argument isPath decides between readName and readSwitch, which fill one
 * CommandLine; rules that join several results are applied after the last argument. kSwitches
 * drives both the parsing and the usage text, so a row added there reaches both. readEarlyOptions
 * is a separate pass that has to come first: readCommandLine has no case for "--help" and would
 * look for a file of that name.
 */
#include "command_line.h"

#include <QDir>
#include <QFileInfo>

#include "app/program.h"
#include "app/titles.h"
#include "platform/message_seam.h"

namespace oxapp {

namespace {

// An argument that is already absolute ignores typedIn. cleanPath then resolves the dots:
// "../a.gif" typed in "/data/pics" becomes "/data/a.gif".
QString absoluteName(const QString& argument, const QString& typedIn) {
    return QDir::cleanPath(QDir(typedIn).absoluteFilePath(argument));
}

// A switch letter, the flag it sets and what the usage says of it.
struct SwitchRow {
    QChar letter;
    bool CommandLine::*flag;
    const char* meaning;
};

constexpr SwitchRow kSwitches[] = {
    {u'A', &CommandLine::HandOff,
     "hand the files to the copy already running, if there is one, and end"},
    {u'F', &CommandLine::KeepMaximized, "keep the main window maximised when files are named"},
    {u'M', &CommandLine::MaximizeFirstImage, "open the first image window maximised"},
    {u'P', &CommandLine::PrintMode, "print mode: lay the files out on a printer page"},
};

const QString kEndOfOptions = QStringLiteral("--");

// An option of the Linux kind rather than a switch or a name: "--" and a word.
bool isLongOption(const QString& argument) {
    return argument.startsWith(kEndOfOptions) && argument != kEndOfOptions;
}

// Absolute paths begin with "/" as switches do; an argument counts as a path when it names
// something that exists, or when it has a second "/" and so cannot be a switch of two letters.
bool isPath(const QString& argument, const QString& typedIn) {
    if (!argument.startsWith(u'/')) return true;
    // The search starts at 1 to pass over the leading slash. "/tmp/a.gif" has another at 4 and is
    // a path; "/p" has none, so it is a switch unless the root folder holds an entry "p".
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
    // Switches cannot be joined: "/FM" has size 3 and ends in the message below, with neither flag
    // set. Case is folded, so "/m" finds the row 'M'.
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

EarlyRequest readEarlyOptions(const QStringList& arguments) {
    for (const QString& argument : arguments) {
        // Names and switches are passed over, so "a.gif --help" still gives Usage, whereas "--
        // --help" stops here and gives None.
        if (argument == kEndOfOptions) break;
        if (!isLongOption(argument)) continue;
        if (argument == u"--help") return {EarlyExit::Usage, argument};
        if (argument == u"--version") return {EarlyExit::Version, argument};
        return {EarlyExit::UnknownOption, argument};
    }
    return {};
}

QString usageText() {
    QString text = QStringLiteral(
        "Usage: oxview [switches] [--] [files...]\n"
        "Shows TIFF, BMP, PCX, DCX, GIF, JPEG and PIC images, each in a window of its own.\n"
        "\n");
    for (const SwitchRow& row : kSwitches)
        text +=
            QStringLiteral("  /%1         %2\n").arg(row.letter).arg(QLatin1String(row.meaning));
    text += QStringLiteral(
        "  --         every later argument is a file name, even one beginning with \"/\"\n"
        "  --help     show this text and end\n"
        "  --version  show the version and end\n"
        "\n"
        "Switch letters may be lower case. An argument beginning with \"/\" is a file name when\n"
        "it names something that exists or holds a second \"/\".\n");
    return text;
}

QString versionText() {
    return QStringLiteral("OXView " OXVIEW_VERSION "\n") + ProgramTitle() + u'\n';
}

QString unknownOptionText(const QString& option) {
    return "oxview: unknown option \"" + option + "\" (oxview --help lists the options)\n";
}

CommandLine readCommandLine(const QStringList& arguments, const QString& typedIn) {
    CommandLine result;
    bool namesOnly = false;
    for (const QString& argument : arguments) {
        // Only the first "--" is a marker; a second one is read as a file name.
        if (!namesOnly && argument == kEndOfOptions)
            namesOnly = true;
        else if (namesOnly || isPath(argument, typedIn))
            readName(argument, typedIn, result);
        else
            readSwitch(argument, result);
    }
    // Done after the loop so that "/A /P" and "/P /A" give the same result.
    if (result.PrintMode) result.HandOff = false;
    // "a.gif" alone gives false, "/F a.gif" leaves true. Names that readName dropped do not count,
    // so a single missing file also leaves true.
    if (!result.PendingFiles.isEmpty() && !result.KeepMaximized) result.StartMaximized = false;
    return result;
}

void adoptCommandLine(const CommandLine& commandLine, Program& program) {
    {
        std::lock_guard lock(program.PendingLock);
        if (program.PendingFiles) program.PendingFiles->append(commandLine.PendingFiles);
    }
    program.PrintMode = commandLine.PrintMode;
    program.MaximizeFirstImage = commandLine.MaximizeFirstImage;
    program.StartMaximized = commandLine.StartMaximized;
}

}  // namespace oxapp
