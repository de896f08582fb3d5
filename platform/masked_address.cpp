#include "masked_address.h"

namespace oxplatform {

namespace {

const QString kMask = QStringLiteral("****");

// The length of the scheme of an address ("http" in "http://..."), or 0 when `name` does not
// begin with a scheme and "://".
qsizetype schemeLength(const QString& name) {
    qsizetype i = 0;
    while (i < name.size() &&
           (name[i].isLetterOrNumber() || name[i] == u'+' || name[i] == u'-' || name[i] == u'.'))
        ++i;
    if (i == 0 || !name[0].isLetter() || !QStringView(name).mid(i).startsWith(u"://")) return 0;
    return i;
}

}  // namespace

QString withPasswordMasked(const QString& name) {
    const qsizetype scheme = schemeLength(name);
    if (scheme == 0) return name;
    const qsizetype authority = scheme + 3;
    qsizetype end = authority;
    while (end < name.size() && name[end] != u'/' && name[end] != u'?' && name[end] != u'#') ++end;
    // The user information ends at the last "@" of the authority; its password follows the
    // first ":".
    const qsizetype at = name.lastIndexOf(u'@', end - 1);
    if (at < authority) return name;
    const qsizetype colon = name.indexOf(u':', authority);
    if (colon < 0 || colon >= at || colon + 1 == at) return name;
    return name.left(colon + 1) + kMask + name.mid(at);
}

}  // namespace oxplatform
