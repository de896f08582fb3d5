#include "profile_file.h"

#include "atomic_write.h"
#include "small_file.h"

#include <QFile>
#include <QStringDecoder>

namespace oxplatform {

namespace {

const QByteArray kByteOrderMark("\xEF\xBB\xBF");

bool isUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const QString ignored = decoder(bytes);
    return !decoder.hasError();
}

QString decode(const QByteArray& bytes, bool utf8) {
    return utf8 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

char foldAscii(QChar c) {
    const char16_t u = c.unicode();
    return static_cast<char>(u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u);
}

bool sameName(QStringView a, QStringView b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const bool ascii = a[i].unicode() < 128 && b[i].unicode() < 128;
        if (ascii ? foldAscii(a[i]) != foldAscii(b[i]) : a[i] != b[i]) return false;
    }
    return true;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

bool holdsLineBreakOrZero(const QString& text) {
    return text.contains(QChar('\n')) || text.contains(QChar('\r')) || text.contains(QChar(0));
}

QString cannotRead(const QString& path, const QString& reason) {
    return QStringLiteral("cannot read %1: %2").arg(path, reason);
}

}  // namespace

struct ProfileFile::Parsed {
    enum class Kind { Blank, Comment, Section, Key, Other };
    Kind kind = Kind::Other;
    QString name;
    QString value;
    qsizetype valueStart = 0;  // byte where the value begins, after "=" and its blanks
    bool utf8 = true;
};

ProfileFile::ProfileFile(QString path) : path_(std::move(path)) {}

QString ProfileFile::path() const {
    return path_;
}

bool ProfileFile::canWrite() const {
    return canWriteAtomically(path_);
}

bool ProfileFile::load(QString* error) {
    lines_.clear();
    byteOrderMark_ = false;
    loaded_ = false;
    SmallFile file = readSmallFile(path_, kMaxProfileFileBytes);
    if (file.status == SmallFile::Status::Refused) {
        if (error) *error = cannotRead(path_, file.reason);
        return false;
    }
    QByteArray contents = std::move(file.contents);
    if (contents.startsWith(kByteOrderMark)) {
        byteOrderMark_ = true;
        contents.remove(0, kByteOrderMark.size());
    }
    qsizetype start = 0;
    while (start < contents.size()) {
        const qsizetype newline = contents.indexOf('\n', start);
        if (newline < 0) {
            lines_.push_back({contents.mid(start), {}});
            break;
        }
        const bool crlf = newline > start && contents[newline - 1] == '\r';
        const qsizetype textEnd = crlf ? newline - 1 : newline;
        lines_.push_back({contents.mid(start, textEnd - start), crlf ? "\r\n" : "\n"});
        start = newline + 1;
    }
    loaded_ = true;
    return true;
}

ProfileFile::Parsed ProfileFile::parse(const QByteArray& text) {
    Parsed parsed;
    parsed.utf8 = isUtf8(text);
    const QByteArray trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        parsed.kind = Parsed::Kind::Blank;
    } else if (trimmed.startsWith(';')) {
        parsed.kind = Parsed::Kind::Comment;
    } else if (trimmed.startsWith('[')) {
        // "[name" without its "]" still opens a section, named by the rest of the line.
        const qsizetype close = trimmed.indexOf(']');
        const QByteArray inner = trimmed.mid(1, close < 0 ? -1 : close - 1);
        parsed.kind = Parsed::Kind::Section;
        parsed.name = decode(inner.trimmed(), parsed.utf8);
    } else if (const qsizetype equals = text.indexOf('='); equals >= 0) {
        parsed.kind = Parsed::Kind::Key;
        parsed.name = decode(text.left(equals).trimmed(), parsed.utf8);
        parsed.value = decode(text.mid(equals + 1).trimmed(), parsed.utf8);
        parsed.valueStart = equals + 1;
        while (parsed.valueStart < text.size() && isBlank(text[parsed.valueStart]))
            ++parsed.valueStart;
    }
    return parsed;
}

int ProfileFile::findSection(const QString& section) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Parsed parsed = parse(lines_[i].text);
        if (parsed.kind == Parsed::Kind::Section && sameName(parsed.name, section))
            return static_cast<int>(i);
    }
    return -1;
}

int ProfileFile::sectionEnd(int header) const {
    for (size_t i = header + 1; i < lines_.size(); ++i)
        if (parse(lines_[i].text).kind == Parsed::Kind::Section) return static_cast<int>(i);
    return static_cast<int>(lines_.size());
}

int ProfileFile::findKey(int header, const QString& key) const {
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        const Parsed parsed = parse(lines_[i].text);
        if (parsed.kind == Parsed::Kind::Key && sameName(parsed.name, key)) return i;
    }
    return -1;
}

std::optional<QString> ProfileFile::value(const QString& section, const QString& key) const {
    const QString keyName = key.trimmed();
    if (keyName.isEmpty()) return std::nullopt;
    const int header = findSection(section.trimmed());
    if (header < 0) return std::nullopt;
    const int line = findKey(header, keyName);
    if (line < 0) return std::nullopt;
    return parse(lines_[line].text).value;
}

bool ProfileFile::setValue(const QString& section, const QString& key, const QString& value) {
    const QString sectionName = section.trimmed();
    const QString keyName = key.trimmed();
    const QString text = value.trimmed();
    if (holdsLineBreakOrZero(sectionName) || holdsLineBreakOrZero(keyName) ||
        holdsLineBreakOrZero(text))
        return false;
    if (sectionName.contains(QChar(']')) || keyName.isEmpty() || keyName.contains(QChar('=')) ||
        keyName.startsWith(QChar('[')) || keyName.startsWith(QChar(';')))
        return false;

    const int header = findSection(sectionName);
    if (header < 0) {
        appendSection(sectionName, keyName, text);
        return true;
    }
    const int line = findKey(header, keyName);
    if (line >= 0)
        replaceValue(line, text);
    else
        insertKey(header, keyName, text);
    return true;
}

void ProfileFile::replaceValue(int line, const QString& value) {
    QByteArray& text = lines_[line].text;
    const Parsed parsed = parse(text);
    if (parsed.value == value) return;
    // The key's own spelling and spacing stay; a Latin-1 line becomes UTF-8 as a whole, so that
    // it does not mix two encodings.
    QByteArray prefix = text.left(parsed.valueStart);
    if (!parsed.utf8) prefix = QString::fromLatin1(prefix).toUtf8();
    text = prefix + value.toUtf8();
}

void ProfileFile::insertKey(int header, const QString& key, const QString& value) {
    int at = sectionEnd(header);
    while (at - 1 > header && parse(lines_[at - 1].text).kind == Parsed::Kind::Blank) --at;
    const QByteArray ending = lineEnding();
    if (lines_[at - 1].ending.isEmpty()) lines_[at - 1].ending = ending;
    lines_.insert(lines_.begin() + at, Line{key.toUtf8() + '=' + value.toUtf8(), ending});
}

void ProfileFile::appendSection(const QString& section, const QString& key, const QString& value) {
    const QByteArray ending = lineEnding();
    if (!lines_.empty()) {
        if (lines_.back().ending.isEmpty()) lines_.back().ending = ending;
        if (parse(lines_.back().text).kind != Parsed::Kind::Blank) lines_.push_back({{}, ending});
    }
    lines_.push_back({'[' + section.toUtf8() + ']', ending});
    lines_.push_back({key.toUtf8() + '=' + value.toUtf8(), ending});
}

QByteArray ProfileFile::lineEnding() const {
    for (const Line& line : lines_)
        if (!line.ending.isEmpty()) return line.ending;
    return "\n";
}

bool ProfileFile::save(QString* error) const {
    if (!loaded_) {
        if (error)
            *error = QStringLiteral("cannot write %1: the file has not been read").arg(path_);
        return false;
    }
    QByteArray contents;
    if (byteOrderMark_) contents += kByteOrderMark;
    for (const Line& line : lines_) contents += line.text + line.ending;
    return writeFileAtomically(path_, contents, error);
}

}  // namespace oxplatform
