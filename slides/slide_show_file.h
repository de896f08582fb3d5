// Slide show files ("*.SLD"): the ordered image paths of a show and six of its options, one item
// a line. Lines end in a carriage return and a line feed; the text is UTF-8 with "/" in paths.
// There is no header, version or checksum, so the reader accepts what older files and other
// editors produce: lines ended by a carriage return alone, line feeds inside lines, and a
// Ctrl-Z after which nothing counts.
//
// Plain functions on the calling thread; reading and writing block on the disk. No widgets: the
// builder shows the conversion message that reading may answer.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "slides/slide_list.h"

namespace oxslides {

// The option lines, in the order the writer puts them after the paths.
enum SlideOptionIndex {
    kNumberOfSlidesOption,
    kShowFileNamesOption,
    kTimeOption,
    kRemoveBadFilesOption,
    kRotatedOption,
    kRandomizeShowOption,
    kSlideOptionCount
};

// One row of the reader's option table. The name runs up to and including its ">"; the value
// is the rest of the line, with no blank between.
struct TSlideOption {
    QString OptionName;
    QString Value;
    bool Found = false;
};
using TSlideOptions = std::array<TSlideOption, kSlideOptionCount>;

// The table with its six names, every value empty and nothing found.
TSlideOptions freshSlideOptions();

// What a show file keeps of the builder's options.
struct SlideShowOptions {
    int SlideShowSlides = 1;  // images shown together, not a count of slides
    bool ShowFileNames = false;
    int SlideTime = 5000;  // milliseconds
    bool SlideRemoveBadFiles = false;
    bool SlideRotatedPattern = false;
    bool RandomizeShow = false;  // the check mark of "Randomize Slide Show"

    bool operator==(const SlideShowOptions&) const = default;
};

// --- Writing ---------------------------------------------------------------------------------

// The whole file: one line per path in order, then the six option lines.
QByteArray slideShowText(const QStringList& paths, const SlideShowOptions& options);

// Replaces `file` whole with the show, or leaves it as it was and answers false with `error`
// saying why in plain words. A path holding a carriage return or a Ctrl-Z is refused, since a
// reader would take it for two lines or for the end of the file.
bool WriteSlideShow(const QString& file, const QStringList& paths, const SlideShowOptions& options,
                    QString* error = nullptr);

// --- Reading ---------------------------------------------------------------------------------

// The lines of a file's bytes: a carriage return ends a line and a line feed right after it is
// skipped; any other line feed belongs to the line; the text ends at the first Ctrl-Z. A leading
// UTF-8 byte order mark is not part of the first line.
QStringList slideShowLines(const QByteArray& bytes);

// A 32-bit integer written as the framework reads one: leading blanks, an optional sign, then
// decimal digits or "$" and hexadecimal digits, and nothing after. Empty texts, anything after
// the digits and values beyond 32 bits are no integer.
std::optional<qint32> slideInteger(const QString& text);
// "True" in any letter case; anything else is false.
bool slideBoolean(const QString& text);
// "'<text>' is not a valid integer value"
QString notAnIntegerMessage(const QString& text);

// Whether a line names an existing file (such a line is a path even when it looks like an
// option).
using NamesExistingFile = std::function<bool(const QString& line)>;

// True when `line` is an option line not yet found: its text up to its first ">" equals the
// name of such an option, letter case ignored. Its value is then stored and the option found.
bool ParseOptionLine(const QString& line, TSlideOptions& options,
                     const NamesExistingFile& namesExistingFile);

// Gives `values` each option found, in table order. At the first number that is not an integer
// nothing more is applied, and the answer is the conversion message to show.
std::optional<QString> applySlideOptions(const TSlideOptions& options, SlideShowOptions& values);

// A path line cut after its last "/": the folder part keeps that "/"; it is empty when the line
// has none. Colons are ordinary characters of names here.
struct PathLine {
    QString folder;
    QString name;
};
PathLine splitPathLine(const QString& line);

// The folder a path line's folder part names, ending in "/": an absolute part as it is written,
// any other against `showFolder` (the show file's own folder), an empty one `showFolder` itself.
// A show kept beside its images may so name them without folders.
QString resolveFolder(const QString& folderPart, const QString& showFolder);

struct SlideShowRead {
    bool opened = false;  // false: the file could not be opened and read as empty
    std::vector<SlideEntry> entries;
    TSlideOptions options;                   // as read
    std::optional<QString> conversionError;  // the message for a number that is no integer
};

// Reads `file`: each path line becomes an entry whose record in `folders` is found or made for
// its folder (folders compared exactly, letter case kept); empty lines are passed over; the
// options found are applied to `values`, options not found keep their values. A file that
// cannot be opened reads as an empty file.
SlideShowRead ReadSlideShow(const QString& file, SlideFolders& folders, SlideShowOptions& values);

}  // namespace oxslides
