// One settings file of the INI kind, read and written with the rules of the Windows profile
// functions: sections "[name]" and lines "key=value"; section and key names match without
// regard to ASCII letter case; names and values are trimmed of blanks; lines beginning with ";"
// are comments; of several sections or keys of one name the first one counts; keys before the
// first section belong to none. A line in a section that holds no "=" is not a key; a line
// "[name" without its "]" still opens the section "name".
//
// Changes are made in memory and reach the disk through save(), which keeps every line it did
// not change byte for byte (comments, blank lines, order, line ends, lines in Latin-1).
// Text is UTF-8; a line that is not valid UTF-8 is read as Latin-1.
//
// Not thread-safe: one object belongs to one thread. Nothing is cached between objects, so two
// objects on one file see each other's changes only through save() and load().
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace oxplatform {

// The largest profile file that is read. Settings take a few kilobytes; anything much larger is
// not a profile of ours, and reading it whole would only cost memory.
inline constexpr qint64 kMaxProfileFileBytes = 1 << 20;

class ProfileFile {
  public:
    explicit ProfileFile(QString path);  // nothing is read yet

    // Reads the file. A missing file is an empty profile, not an error. On failure (a folder in
    // its place, no permission) the profile is empty, `error` says why ("cannot read /x/a.ini:
    // Permission denied") and save() refuses to run, so that the unread file is not replaced.
    // Only a regular file of at most kMaxProfileFileBytes is read (see readSmallFile): a named
    // pipe or a device in its place is refused at once, without waiting on it.
    bool load(QString* error = nullptr);

    // The trimmed value of the first key `key` in the first section `section`; an empty text
    // for "key=", nothing when the section or key is absent.
    std::optional<QString> value(const QString& section, const QString& key) const;

    // Changes the first matching key's line in place, or adds "key=value" at the end of the
    // section (before its trailing blank lines), or adds the section at the end of the file.
    // The value is stored trimmed, as it will be read back. Refuses (answers false, changes
    // nothing) names or values that the file could not hold as one line: line breaks or zero
    // characters anywhere, an empty key, a key holding "=" or beginning with "[" or ";", a
    // section name holding "]".
    bool setValue(const QString& section, const QString& key, const QString& value);

    // Writes the whole file atomically (see writeFileAtomically): a crash or a full disk never
    // leaves it half written. Answers false with a plain-words error ("cannot write
    // /x/OXView.ini: No space left on device") and leaves the old file whole. Refuses to run
    // unless load() succeeded first, since it would replace keys it never read. Blocks on the
    // disk.
    bool save(QString* error = nullptr) const;

    QString path() const;

    // Whether save() can be expected to succeed: the folder is writable (the new file is made
    // there) and the file, when present, is writable too.
    bool canWrite() const;

  private:
    struct Line {
        QByteArray text;    // without its line end
        QByteArray ending;  // "\n", "\r\n" or empty for a last line without one
    };
    struct Parsed;

    static Parsed parse(const QByteArray& text);
    int findSection(const QString& section) const;  // index of its header line, or -1
    int sectionEnd(int header) const;               // index of the next header, or the end
    int findKey(int header, const QString& key) const;
    void replaceValue(int line, const QString& value);
    void insertKey(int header, const QString& key, const QString& value);
    void appendSection(const QString& section, const QString& key, const QString& value);
    QByteArray lineEnding() const;

    QString path_;
    std::vector<Line> lines_;
    bool byteOrderMark_ = false;
    bool loaded_ = false;
};

}  // namespace oxplatform
