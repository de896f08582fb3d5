// The program's menu entry (desktop/oxview.desktop) read as a desktop would read it: a key's
// values, and the command its Exec line gives for a list of files.
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

namespace oxtest {

// The raw value of `key` in the "[Desktop Entry]" group; empty when absent.
inline QString desktopEntryValue(const QString& key) {
    QFile file(QStringLiteral(OXVIEW_DESKTOP_ENTRY));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) inEntry = line == u"[Desktop Entry]";
        if (!inEntry || line.startsWith(u'#')) continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0 && line.left(equals).trimmed() == key) return line.mid(equals + 1).trimmed();
    }
    return {};
}

// A list value ("a;b;c;").
inline QStringList desktopEntryValues(const QString& key) {
    return desktopEntryValue(key).split(u';', Qt::SkipEmptyParts);
}

// The arguments of the Exec line with "%F" replaced by `files`, split by the quoting rules of
// freedesktop.org's desktop entries: blanks separate arguments, double quotes group them, and in
// quotes a backslash keeps the next character. "%%" is a percent sign; other field codes go.
inline QStringList desktopEntryCommand(const QStringList& files) {
    const QString exec = desktopEntryValue(QStringLiteral("Exec"));
    QStringList arguments;
    QString current;
    bool inArgument = false, quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            if (c == u'\\' && i + 1 < exec.size())
                current += exec.at(++i);
            else if (c == u'"')
                quoted = false;
            else
                current += c;
        } else if (c == u'"') {
            quoted = inArgument = true;
        } else if (c == u' ') {
            if (inArgument) arguments << current;
            current.clear();
            inArgument = false;
        } else if (c == u'%' && i + 1 < exec.size()) {
            const QChar code = exec.at(++i);
            if (code == u'%') {
                current += code;
                inArgument = true;
            } else if (code == u'F') {
                arguments << files;
            }
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument) arguments << current;
    return arguments;
}

}  // namespace oxtest
