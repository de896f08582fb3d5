// Where printed pages go when the system has no printer: a PDF file.
#pragma once

#include <QString>

namespace oxprint {

// True while the system has at least one printer installed.
bool printersInstalled();

// A PDF file beside `imagePath` with the same name and ".pdf" ("scan.tif" gives "scan.pdf"); a
// number in brackets is added ("scan (2).pdf") rather than write over a file that is there, be
// it an earlier print or the image itself.
QString pdfFileBeside(const QString& imagePath);

}  // namespace oxprint
