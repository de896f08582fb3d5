/*
 * Matches names against masks, orders names, and reads folders into sorted lists of files or
 * subfolders. A listing walks the folder's entries, drops hidden ones, asks kindOf what each
 * remaining candidate is, and sorts the result with fileNameLess. Two foldings of letter case are
 * at work and must not be mixed up: masks fold letters beyond ASCII, while the sort order folds A
 * to Z only, so "Ä" and "ä" match each other but sort apart. Code that searches a listing has to
 * compare the way the sort does.
 */
#include "file_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QFile>
#include <algorithm>

namespace oxplatform {

namespace {

char16_t foldAscii(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

// Masks ignore letter case beyond ASCII too, as the old system's did.
bool sameLetter(QChar a, QChar b) {
    if (a == b) return true;
    if (a.unicode() < 128 && b.unicode() < 128)
        return foldAscii(a.unicode()) == foldAscii(b.unicode());
    // Folds one code unit to one code unit, so "ß" does not match "ss". This is why sameText can
    // turn down texts of different length at once.
    return a.toCaseFolded() == b.toCaseFolded();
}

bool sameText(QStringView a, QStringView b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!sameLetter(a[i], b[i])) return false;
    return true;
}

// "*" any run, "?" one character; on a mismatch after a star the star takes one more character.
bool globMatch(QStringView text, QStringView pattern) {
    // `star` is the last star seen and `resume` the text position where its run currently ends.
    // For "abcbd" and "*bd", the "b" at 1 matches but "c" is not "d", so the star grows until the
    // "b" at 3 fits. Going back to the last star is enough; earlier ones need no second try.
    qsizetype t = 0, p = 0, star = -1, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && (pattern[p] == u'?' || sameLetter(pattern[p], text[t]))) {
            ++t;
            ++p;
        } else if (star >= 0) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    return p == pattern.size();
}

bool hasWildcard(QStringView text) {
    return text.contains(u'*') || text.contains(u'?');
}

// The short-name rule: a three-character mask extension stands for any longer extension that
// begins with it.
bool longExtensionMatches(QStringView nameExt, QStringView maskExt) {
    // "tiff" passes for "TIF" because its first three letters match. An extension of exactly three
    // characters is left to the callers' full comparison. The mask may hold wildcards, such as
    // "T?F".
    return maskExt.size() == 3 && nameExt.size() > 3 && globMatch(nameExt.first(3), maskExt);
}

// What the folder entry says, or the file system when the entry does not tell (links, some file
// systems); one look-up at most, and none when the entry suffices.
struct EntryKind {
    bool found = false;
    mode_t type = 0;  // S_IFREG, S_IFDIR ...
    mode_t mode = 0;  // permission bits, when `statted`
    bool statted = false;
};

EntryKind kindOf(int folderFd, const dirent* entry, bool needMode) {
    EntryKind kind;
    switch (entry->d_type) {
        case DT_REG:
            kind.type = S_IFREG;
            break;
        case DT_DIR:
            kind.type = S_IFDIR;
            break;
        case DT_LNK:
        case DT_UNKNOWN:
            break;
        default:
            // S_IFMT equals neither S_IFREG nor S_IFDIR, so both listings pass over the entry
            // without a look-up.
            kind.type = S_IFMT;
            break;  // devices, pipes, sockets: never listed
    }
    // A type of 0 means the entry did not tell. A plain file still needs the look-up when its
    // write bits are wanted, since the entry carries no permissions.
    const bool told = kind.type != 0 && !(kind.type == S_IFREG && needMode);
    if (told) {
        kind.found = true;
        return kind;
    }
    struct stat st;
    // Flags of 0 make the call follow links, so a link gets the type and mode of its target.
    if (fstatat(folderFd, entry->d_name, &st, 0) != 0) return kind;  // gone, or a broken link
    kind.found = true;
    kind.statted = true;
    kind.type = st.st_mode & S_IFMT;
    kind.mode = st.st_mode;
    return kind;
}

// Calls `take` with each entry of `folder` that is not hidden; false when the folder cannot be
// read.
template <typename Take>
bool forEachEntry(const QString& folder, Take take) {
    DIR* dir = opendir(QFile::encodeName(folder).constData());
    if (!dir) return false;
    // This descriptor belongs to `dir` and goes with closedir. An entry may be overwritten by the
    // next readdir, so `take` has to copy what it keeps.
    const int fd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;  // hidden, and "." and ".."
        take(fd, entry);
    }
    closedir(dir);
    return true;
}

}  // namespace

// Digits compare as characters, so "scan10" comes before "scan2"; a name that begins another comes
// first, "scan" before "scan1".
int compareNamesNoCase(QStringView a, QStringView b) {
    const qsizetype n = std::min(a.size(), b.size());
    const char16_t* pa = reinterpret_cast<const char16_t*>(a.data());
    const char16_t* pb = reinterpret_cast<const char16_t*>(b.data());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ca = foldAscii(pa[i]);
        const char16_t cb = foldAscii(pb[i]);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool fileNameLess(const QString& a, const QString& b) {
    const int order = compareNamesNoCase(a, b);
    if (order != 0) return order < 0;
    // The tie-break goes by code unit, so "A.tif" comes before "a.tif", and only identical names
    // count as equal.
    return a < b;
}

FileMask::FileMask(const QString& masks) : text_(masks) {
    // Empty and blank pieces are dropped. A text with nothing else in it, such as ";", leaves no
    // parts and matches no name.
    for (QStringView piece : QStringView(masks).split(u';', Qt::SkipEmptyParts)) {
        piece = piece.trimmed();
        if (piece.isEmpty()) continue;
        Part part;
        part.whole = piece.toString();
        const qsizetype dot = piece.lastIndexOf(u'.');
        part.hasDot = dot >= 0;
        if (part.hasDot) {
            part.base = piece.first(dot).toString();
            part.extension = piece.sliced(dot + 1).toString();
        }
        // "*.*" needs this flag because, taken literally by globMatch, it would demand a dot in
        // the name.
        part.any = piece == u"*" || piece == u"*.*";
        // "*.T*" and "*." are not literal in this sense and take the general route in matchesPart.
        part.starDotLiteral = part.hasDot && part.base == u"*" && !part.extension.isEmpty() &&
                              !hasWildcard(part.extension);
        parts_.push_back(std::move(part));
    }
}

bool FileMask::matches(QStringView name) const {
    const qsizetype dot = name.lastIndexOf(u'.');
    const bool nameHasDot = dot >= 0;
    const QStringView base = nameHasDot ? name.first(dot) : name;
    const QStringView ext = nameHasDot ? name.sliced(dot + 1) : QStringView();
    for (const Part& part : parts_)
        if (matchesPart(part, name, base, ext, nameHasDot)) return true;
    return false;
}

bool FileMask::matchesPart(const Part& part, QStringView name, QStringView base, QStringView ext,
                           bool nameHasDot) const {
    if (part.any) return true;
    // "*.EXT" is the common case: only the name's own extension needs a look.
    if (part.starDotLiteral)
        return nameHasDot &&
               (sameText(ext, part.extension) || longExtensionMatches(ext, part.extension));
    // "SCAN?.TIF" fails here on "scan1.tiff" because of the second "f". The last test then takes
    // it: the extension begins with "TIF" and "scan1" fits "SCAN?".
    if (globMatch(name, part.whole)) return true;
    return part.hasDot && nameHasDot && longExtensionMatches(ext, part.extension) &&
           globMatch(base, part.base);
}

bool listFiles(const QString& folder, const FileMask& mask, FileTypes types, QStringList& names) {
    names.clear();
    // Write bits matter only when exactly one of the two sorts is wanted.
    const bool modeMatters = types.readOnly != types.writable;
    const bool anyWanted = types.readOnly || types.writable;
    const bool readable = forEachEntry(folder, [&](int fd, const dirent* entry) {
        // With neither sort wanted the folder is still opened, so that the answer tells whether it
        // can be read.
        if (!anyWanted) return;
        const QString name = QFile::decodeName(entry->d_name);
        // The mask goes first because it costs no look-up in the file system.
        if (!mask.matches(name)) return;
        const EntryKind kind = kindOf(fd, entry, modeMatters);
        if (!kind.found || kind.type != S_IFREG) return;
        if (modeMatters) {
            // A mode of 0444 counts as read-only, 0464 does not, as the group may write. The mode
            // is filled in here because kindOf was asked for it.
            const bool readOnly = (kind.mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
            if (readOnly ? !types.readOnly : !types.writable) return;
        }
        names.append(name);
    });
    std::sort(names.begin(), names.end(), fileNameLess);
    return readable;
}

QStringList listSubfolders(const QString& folder) {
    QStringList names;
    forEachEntry(folder, [&](int fd, const dirent* entry) {
        // Permissions are not needed, so only links and entries of unknown type cost a look-up; a
        // broken link comes back as not found.
        const EntryKind kind = kindOf(fd, entry, false);
        if (kind.found && kind.type == S_IFDIR) names.append(QFile::decodeName(entry->d_name));
    });
    std::sort(names.begin(), names.end(), fileNameLess);
    return names;
}

}  // namespace oxplatform
