// Printed pages as pixels: a PDF turned into images by poppler's pdftoppm, and where a colour
// lies on them.
#pragma once

#include <QDir>
#include <QFile>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QRect>
#include <cstdlib>

namespace oxtest {

// Pages of a PDF as images, through pdftoppm at `dpi`; empty when it fails.
inline QList<QImage> pdfPages(const QString& pdf, int dpi, const QString& workFolder) {
    const QString prefix = QDir(workFolder).filePath("page");
    const QDir folder(workFolder);
    for (const QString& old : folder.entryList({"page-*.ppm"}, QDir::Files))
        QFile::remove(folder.filePath(old));
    QProcess pdftoppm;
    pdftoppm.start(QStringLiteral(OXVIEW_PDFTOPPM), {"-r", QString::number(dpi), pdf, prefix});
    if (!pdftoppm.waitForFinished(60000) || pdftoppm.exitCode() != 0) return {};
    QList<QImage> pages;
    const QStringList files = folder.entryList({"page-*.ppm"}, QDir::Files, QDir::Name);
    for (const QString& file : files) pages.append(QImage(folder.filePath(file)));
    return pages;
}

// True when two colours differ by less than a rendering's rounding in every channel.
inline bool nearColour(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) < 60 && std::abs(qGreen(a) - qGreen(b)) < 60 &&
           std::abs(qBlue(a) - qBlue(b)) < 60;
}

// The bounding box of the pixels close to `rgb`.
inline QRect areaOf(const QImage& page, QRgb rgb) {
    QRect box;
    const QImage image = page.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (nearColour(row[x], rgb)) box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

}  // namespace oxtest
