// File names as the browse lists see them: the one order in which file and folder lists are
// sorted and type-ahead searches them, file masks matched the way the program's users expect
// from their old system, and the listing of a folder's files and subfolders.
//
// Everything here is plain functions on the calling thread; listing blocks on the disk.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

namespace oxplatform {

// Compares two names with the ASCII letters A to Z taken as a to z and every other character by
// its UTF-16 code unit; negative, zero or positive. Type-ahead compares with this, so the lists
// are sorted with it too.
int compareNamesNoCase(QStringView a, QStringView b);

// The sort order of the lists: compareNamesNoCase, and names that differ only in letter case
// (both can exist here) in a fixed order among themselves.
bool fileNameLess(const QString& a, const QString& b);

// A set of masks separated by ";" ("*.TIF;*.BMP"), each with "*" for any run of characters and
// "?" for one character, matched without regard to letter case. A mask whose extension (after
// its last dot) has three characters also matches names whose extension is longer and begins
// with those three ("*.TIF" matches "scan.tiff"); "*" and "*.*" match every name, with or
// without a dot.
class FileMask {
  public:
    explicit FileMask(const QString& masks = QStringLiteral("*.*"));
    bool matches(QStringView name) const;
    const QString& text() const { return text_; }

  private:
    struct Part {
        QString whole;      // the mask as written
        QString base;       // before its last dot
        QString extension;  // after its last dot
        bool hasDot = false;
        bool any = false;             // "*" or "*.*"
        bool starDotLiteral = false;  // "*." followed by an extension without wildcards
    };
    bool matchesPart(const Part& part, QStringView name, QStringView base, QStringView ext,
                     bool nameHasDot) const;

    QString text_;
    std::vector<Part> parts_;
};

// Which files a listing takes: read-only files (no write bit at all) and the others (on the old
// system "archive" and "normal" files; here the two are one). Folders, devices, sockets and
// hidden files (a name beginning with a dot) are never listed.
struct FileTypes {
    bool readOnly = true;
    bool writable = true;
};

// The names of the files in `folder` that `mask` and `types` take, sorted by fileNameLess. Each
// file is looked up in the file system at most once (and not at all when the folder's entries
// tell a plain file from the rest and its write bits do not matter). Symbolic links count as
// what they point to. A folder that cannot be read lists nothing and answers false.
bool listFiles(const QString& folder, const FileMask& mask, FileTypes types, QStringList& names);

// The names of the subfolders of `folder` (links to folders too), hidden ones left out, sorted
// by fileNameLess. A folder that cannot be read lists nothing.
QStringList listSubfolders(const QString& folder);

}  // namespace oxplatform
