#include "titles.h"

namespace oxapp {

const QString& BaseTitle() {
    static const QString title =
        QStringLiteral("Orvex' for Windows Image File Viewer Version 1.00");
    return title;
}

const QString& ProgramTitle() {
    static const QString title = BaseTitle().chopped(2) + QStringLiteral("01h 32-bit Version");
    return title;
}

}  // namespace oxapp
