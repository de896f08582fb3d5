#include "print_output.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinterInfo>

namespace oxprint {

bool printersInstalled() {
    return !QPrinterInfo::availablePrinters().isEmpty();
}

namespace {

// A name that is in use, also by a link that leads nowhere (writing would follow it).
bool taken(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

}  // namespace

QString pdfFileBeside(const QString& imagePath) {
    const QFileInfo image(imagePath);
    const QString stem = image.dir().filePath(image.completeBaseName());
    QString candidate = stem + ".pdf";
    for (int n = 2; taken(candidate); ++n) candidate = stem + " (" + QString::number(n) + ").pdf";
    return candidate;
}

}  // namespace oxprint
