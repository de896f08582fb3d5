// Names as the user sees them: a web address that carries a user name and password
// ("http://user:secret@host/a.bmp") shows its password masked. The name itself, password and
// all, stays with whatever downloads it; only what is shown goes through here.
#pragma once

#include <QString>

namespace oxplatform {

// `name` with the password of its address masked ("http://user:****@host/a.bmp"); any other
// name (a path, an address without a password) as it is.
QString withPasswordMasked(const QString& name);

}  // namespace oxplatform
