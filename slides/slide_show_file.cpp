/*
 * Turns a slide show into bytes and back. Writing refuses paths holding a carriage return or a
 * Ctrl-Z, then joins paths and option lines into one block for an atomic write. Reading cuts the
 * bytes into lines, offers those that begin with "@" to the option table and treats the others as
 * paths, resolving folders against the show file's own folder. Option values stay text in the
 * table until the last line has been read; only then are they converted and given to the caller's
 * settings.
 */
#include "slides/slide_show_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/atomic_write.h"

namespace oxslides {

namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kCtrlZ = '\x1a';
const QByteArray kLineEnd = QByteArrayLiteral("\r\n");
const QByteArray kByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

// Indexed by SlideOptionIndex, so the order must follow the enum. Each name ends at its only ">",
// because ParseOptionLine compares a line's text up to its first ">".
const char* const kOptionNames[kSlideOptionCount] = {
    "@Number_of_Slides ->", "@Show_File_Names ->", "@Time ->",
    "@Remove_Bad_Files ->", "@Rotated ->",         "@Randomize_Show ->",
};

QByteArray trueOrFalse(bool value) {
    return value ? "True" : "False";
}

QByteArray optionLine(SlideOptionIndex option, const QByteArray& value) {
    return QByteArray(kOptionNames[option]) + value + kLineEnd;
}

int digitValue(QChar c, int base) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (base == 16 && u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (base == 16 && u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

// The digits of `text` from `at` on, in base 10 or 16, into `magnitude`; false when there are
// none, when anything else follows, or when the value needs more than `limit`.
bool readDigits(const QString& text, qsizetype at, int base, quint64 limit, quint64& magnitude) {
    if (at >= text.size()) return false;
    magnitude = 0;
    for (; at < text.size(); ++at) {
        const int digit = digitValue(text[at], base);
        if (digit < 0) return false;
        magnitude = magnitude * quint64(base) + quint64(digit);
        // Checked after each digit, so a long run cannot wrap: with a limit of 0xFFFFFFFF the
        // product stays far below 64 bits.
        if (magnitude > limit) return false;
    }
    return true;
}

// A name that exists as a file, relative names taken in the show's folder.
bool isFileIn(const QString& showFolder, const QString& name) {
    // The two are joined directly, so showFolder must end in "/".
    const QString path = QDir::isAbsolutePath(name) ? name : showFolder + name;
    return QFileInfo(path).isFile();
}

}  // namespace

TSlideOptions freshSlideOptions() {
    TSlideOptions options;
    for (int i = 0; i < kSlideOptionCount; ++i) options[i].OptionName = kOptionNames[i];
    return options;
}

QByteArray slideShowText(const QStringList& paths, const SlideShowOptions& options) {
    QByteArray text;
    for (const QString& path : paths) text += path.toUtf8() + kLineEnd;
    text += optionLine(kNumberOfSlidesOption, QByteArray::number(options.SlideShowSlides));
    text += optionLine(kShowFileNamesOption, trueOrFalse(options.ShowFileNames));
    text += optionLine(kTimeOption, QByteArray::number(options.SlideTime));
    text += optionLine(kRemoveBadFilesOption, trueOrFalse(options.SlideRemoveBadFiles));
    text += optionLine(kRotatedOption, trueOrFalse(options.SlideRotatedPattern));
    text += optionLine(kRandomizeShowOption, trueOrFalse(options.RandomizeShow));
    return text;
}

bool WriteSlideShow(const QString& file, const QStringList& paths, const SlideShowOptions& options,
                    QString* error) {
    for (const QString& path : paths) {
        // A line feed inside a name is let through, since slideShowLines keeps one that does not
        // follow a carriage return.
        if (path.contains(QLatin1Char(kCarriageReturn)) || path.contains(QLatin1Char(kCtrlZ))) {
            if (error)
                *error = QStringLiteral(
                             "cannot save %1: the name %2 holds a line break or a "
                             "Ctrl-Z, which a slide show file cannot keep")
                             .arg(file, path);
            return false;
        }
    }
    return oxplatform::writeFileAtomically(file, slideShowText(paths, options), error);
}

QStringList slideShowLines(const QByteArray& bytes) {
    QByteArrayView text(bytes);
    if (text.startsWith(kByteOrderMark)) text = text.sliced(kByteOrderMark.size());
    // The search can run on undecoded bytes, because UTF-8 builds its longer characters from bytes
    // of 0x80 and above.
    if (const qsizetype end = text.indexOf(kCtrlZ); end >= 0) text = text.first(end);
    QStringList lines;
    qsizetype start = 0;
    while (start < text.size()) {
        // With "a\r\nb\r" the first round takes "a" and moves start from 0 to 3, the second takes
        // "b" and moves it to 5, the size, so a closing line end adds no empty line.
        qsizetype end = text.indexOf(kCarriageReturn, start);
        if (end < 0) end = text.size();
        lines << QString::fromUtf8(text.sliced(start, end - start));
        start = end + 1;
        if (start < text.size() && text[start] == kLineFeed) ++start;
    }
    return lines;
}

std::optional<qint32> slideInteger(const QString& text) {
    qsizetype at = 0;
    while (at < text.size() && text[at] == u' ') ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) {
        negative = text[at] == u'-';
        ++at;
    }
    quint64 magnitude = 0;
    if (at < text.size() && text[at] == u'$') {
        // Hexadecimal takes all 32 bits, so "$FFFFFFFF" is -1.
        if (!readDigits(text, at + 1, 16, 0xFFFFFFFFu, magnitude)) return std::nullopt;
        const quint32 bits = quint32(magnitude);
        // Negating in unsigned arithmetic wraps instead of overflowing: "-$1" gives 0xFFFFFFFF,
        // which is -1.
        return qint32(negative ? 0u - bits : bits);
    }
    // The negative side reaches one further: "-2147483648" is accepted, "2147483648" is not.
    const quint64 limit = negative ? quint64(1) << 31 : (quint64(1) << 31) - 1;
    if (!readDigits(text, at, 10, limit, magnitude)) return std::nullopt;
    return negative ? qint32(-qint64(magnitude)) : qint32(magnitude);
}

bool slideBoolean(const QString& text) {
    return text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

QString notAnIntegerMessage(const QString& text) {
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

bool ParseOptionLine(const QString& line, TSlideOptions& options,
                     const NamesExistingFile& namesExistingFile) {
    // Asked first, so that an existing file whose name reads like an option stays a path. An empty
    // function skips the question.
    if (namesExistingFile && namesExistingFile(line)) return false;
    const qsizetype arrow = line.indexOf(u'>');
    if (arrow < 0) return false;
    // "@Time ->3000" has its ">" at index 7, giving the name "@Time ->" and the value "3000". The
    // value is not trimmed: slideInteger passes over leading blanks, but slideBoolean takes "
    // True" as false.
    const QStringView name = QStringView(line).first(arrow + 1);
    for (TSlideOption& option : options) {
        // An option counts once; a repeated line matches nothing, and ReadSlideShow then takes it
        // as a path.
        if (option.Found) continue;
        if (name.compare(option.OptionName, Qt::CaseInsensitive) != 0) continue;
        option.Value = line.sliced(arrow + 1);
        option.Found = true;
        return true;
    }
    return false;
}

// The order decides what survives a failure: a bad slide number changes nothing, while a bad time
// leaves the first two options already applied.
std::optional<QString> applySlideOptions(const TSlideOptions& options, SlideShowOptions& values) {
    auto integer = [&](SlideOptionIndex option, int& target) -> bool {
        if (!options[option].Found) return true;
        const std::optional<qint32> value = slideInteger(options[option].Value);
        if (!value) return false;
        target = *value;
        return true;
    };
    auto boolean = [&](SlideOptionIndex option, bool& target) {
        if (options[option].Found) target = slideBoolean(options[option].Value);
    };
    if (!integer(kNumberOfSlidesOption, values.SlideShowSlides))
        return notAnIntegerMessage(options[kNumberOfSlidesOption].Value);
    boolean(kShowFileNamesOption, values.ShowFileNames);
    if (!integer(kTimeOption, values.SlideTime))
        return notAnIntegerMessage(options[kTimeOption].Value);
    boolean(kRemoveBadFilesOption, values.SlideRemoveBadFiles);
    boolean(kRotatedOption, values.SlideRotatedPattern);
    boolean(kRandomizeShowOption, values.RandomizeShow);
    return std::nullopt;
}

PathLine splitPathLine(const QString& line) {
    const qsizetype slash = line.lastIndexOf(u'/');
    // Without a "/" the index is -1, so the folder is empty and the whole line is the name.
    return {line.first(slash + 1), line.sliced(slash + 1)};
}

QString resolveFolder(const QString& folderPart, const QString& showFolder) {
    if (folderPart.isEmpty()) return withTrailingSlash(showFolder);
    if (QDir::isAbsolutePath(folderPart)) return folderPart;
    // cleanPath drops a closing "/", so it is put back. From "/shows/old/" the part "../pics/"
    // becomes "/shows/pics/".
    return withTrailingSlash(QDir::cleanPath(withTrailingSlash(showFolder) + folderPart));
}

SlideShowRead ReadSlideShow(const QString& file, SlideFolders& folders, SlideShowOptions& values) {
    SlideShowRead read;
    read.options = freshSlideOptions();
    QFile input(file);
    QByteArray bytes;
    if (input.open(QIODevice::ReadOnly)) {
        read.opened = true;
        bytes = input.readAll();
    }
    const QString showFolder = withTrailingSlash(QFileInfo(file).absolutePath());
    const NamesExistingFile existing = [&](const QString& line) {
        return isFileIn(showFolder, line);
    };
    QString previousFolderPart;
    const TSlideFolder* current = nullptr;
    for (const QString& line : slideShowLines(bytes)) {
        if (line.isEmpty()) continue;
        if (line.startsWith(u'@') && ParseOptionLine(line, read.options, existing)) continue;
        const PathLine path = splitPathLine(line);
        // Neighbouring lines with the same folder part reuse the record without another lookup.
        // The null test is for the first path, whose folder part may be empty and so equal the
        // initial previousFolderPart.
        if (!current || path.folder != previousFolderPart)
            current = folders.FindOrAddFolder(resolveFolder(path.folder, showFolder));
        previousFolderPart = path.folder;
        read.entries.push_back(SlideEntry{path.name, current});
    }
    // Applied after the loop, so options may stand anywhere in the file. When nothing could be
    // read, no option is found and values keeps what it had.
    read.conversionError = applySlideOptions(read.options, values);
    return read;
}

}  // namespace oxslides
